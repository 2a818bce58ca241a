#version 150
#ifdef VERTEX
uniform sampler2D _V0;
uniform sampler2D _V1;
uniform sampler2D _V2;
uniform sampler2D _V3;
uniform sampler2D _V4;
uniform sampler2D _V5;
uniform sampler2D _V6;
uniform sampler2D _V7;
uniform sampler2D _V8;
uniform sampler2D _V9;
uniform sampler2D _V10;
uniform sampler2D _V11;
uniform sampler2D _V12;
uniform sampler2D _V13;
uniform sampler2D _V14;
uniform sampler2D _V15;
in vec4 in_POSITION0;
out vec2 vs_UV;
void main()
{
    vec4 sum = textureLod(_V0, in_POSITION0.xy, 0.0) + textureLod(_V1, in_POSITION0.xy, 0.0) + textureLod(_V2, in_POSITION0.xy, 0.0) + textureLod(_V3, in_POSITION0.xy, 0.0) + textureLod(_V4, in_POSITION0.xy, 0.0) + textureLod(_V5, in_POSITION0.xy, 0.0) + textureLod(_V6, in_POSITION0.xy, 0.0) + textureLod(_V7, in_POSITION0.xy, 0.0) + textureLod(_V8, in_POSITION0.xy, 0.0) + textureLod(_V9, in_POSITION0.xy, 0.0) + textureLod(_V10, in_POSITION0.xy, 0.0) + textureLod(_V11, in_POSITION0.xy, 0.0) + textureLod(_V12, in_POSITION0.xy, 0.0) + textureLod(_V13, in_POSITION0.xy, 0.0) + textureLod(_V14, in_POSITION0.xy, 0.0) + textureLod(_V15, in_POSITION0.xy, 0.0);
    vs_UV = sum.xy;
    gl_Position = in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _F0;
uniform sampler2D _F1;
uniform sampler2D _F2;
uniform sampler2D _F3;
uniform sampler2D _F4;
uniform sampler2D _F5;
uniform sampler2D _F6;
uniform sampler2D _F7;
uniform sampler2D _F8;
uniform sampler2D _F9;
uniform sampler2D _F10;
uniform sampler2D _F11;
uniform sampler2D _F12;
uniform sampler2D _F13;
uniform sampler2D _F14;
uniform sampler2D _F15;
uniform sampler2D _F16;
in vec2 vs_UV;
out vec4 SV_Target0;
void main()
{
    SV_Target0 = texture(_F0, vs_UV) + texture(_F1, vs_UV) + texture(_F2, vs_UV) + texture(_F3, vs_UV) + texture(_F4, vs_UV) + texture(_F5, vs_UV) + texture(_F6, vs_UV) + texture(_F7, vs_UV) + texture(_F8, vs_UV) + texture(_F9, vs_UV) + texture(_F10, vs_UV) + texture(_F11, vs_UV) + texture(_F12, vs_UV) + texture(_F13, vs_UV) + texture(_F14, vs_UV) + texture(_F15, vs_UV) + texture(_F16, vs_UV);
}
#endif
