#version 430
#ifdef VERTEX
layout(std140) uniform VeltoPerDraw
{
    vec4 hlslcc_mtx4x4velto_ObjectToWorld[4];
    vec4 _Tint;
};
layout(std140) uniform VeltoInstancingProps
{
    vec4 _InstanceColor;
};
uniform vec4 hlslcc_mtx4x4M[4];
uniform vec4 hlslcc_mtx4x3N[6];
uniform vec4 _Colors[4];
in vec4 in_POSITION0;
out vec4 vs_COLOR0;
void main()
{
    vec4 world = hlslcc_mtx4x4velto_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4velto_ObjectToWorld[3];
    vec4 m = hlslcc_mtx4x4M[0] * world.x + hlslcc_mtx4x4M[1] * world.y + hlslcc_mtx4x4M[2] * world.z + hlslcc_mtx4x4M[3];
    vec4 n = hlslcc_mtx4x3N[0] + hlslcc_mtx4x3N[5];
    vs_COLOR0 = _Colors[0] + _Colors[3] + _Tint + _InstanceColor + n;
    gl_Position = m;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2DShadow hlslcc_zcmp_ShadowMap;
uniform sampler2DArrayShadow _CascadeShadows;
uniform sampler3D _Volume;
in vec4 vs_COLOR0;
out vec4 SV_Target0;
void main()
{
    float shadow = texture(hlslcc_zcmp_ShadowMap, vec3(vs_COLOR0.xy, 0.5));
    float cascade = texture(_CascadeShadows, vec4(vs_COLOR0.xy, 0.0, 0.5));
    SV_Target0 = texture(_MainTex, vs_COLOR0.xy) * shadow * cascade + texture(_Volume, vs_COLOR0.xyz);
}
#endif
