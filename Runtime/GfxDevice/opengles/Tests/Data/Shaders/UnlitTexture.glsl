#version 150
#ifdef VERTEX
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
out vec2 vs_TEXCOORD0;
void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in vec2 vs_TEXCOORD0;
out vec4 SV_Target0;
void main()
{
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0);
}
#endif
