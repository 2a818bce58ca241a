#version 150
#ifdef VERTEX
// HLSLcc_ClipDistances_3
// HLSLcc_ClipDistances_4
in vec4 in_POSITION0;
out float gl_ClipDistance[3];
void main()
{
    gl_Position = in_POSITION0;
    gl_ClipDistance[0] = in_POSITION0.x;
    gl_ClipDistance[1] = in_POSITION0.y;
    gl_ClipDistance[2] = in_POSITION0.z;
}
#endif
#ifdef FRAGMENT
out vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(1.0);
}
#endif
