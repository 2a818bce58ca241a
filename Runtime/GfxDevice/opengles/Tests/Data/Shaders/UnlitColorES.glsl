#version 300 es
uniform highp vec4 _Color;
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = in_POSITION0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = _Color;
}
#endif
