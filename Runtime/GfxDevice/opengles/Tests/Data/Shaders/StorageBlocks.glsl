#version 430
#ifdef VERTEX
in vec4 in_POSITION0;
void main()
{
    gl_Position = in_POSITION0;
}
#endif
#ifdef FRAGMENT
layout(std430, binding = 0) buffer B
{
    uint B_data[];
};
layout(std430, binding = 2) buffer C
{
    uint C_data[];
};
layout(binding = 1, offset = 4) uniform atomic_uint B_counter;
out vec4 SV_Target0;
void main()
{
    uint slot = atomicCounterIncrement(B_counter);
    B_data[slot] = C_data[slot] + 1u;
    SV_Target0 = vec4(1.0);
}
#endif
