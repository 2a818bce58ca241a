#version 150
uniform vec4 _Color;
#ifdef VERTEX
in vec4 in_POSITION0;
void main()
{
    gl_Position = in_POSITION0;
}
#endif
#ifdef FRAGMENT
out vec4 SV_Target0;
void main()
{
    SV_Target0 = _Color;
}
#endif
