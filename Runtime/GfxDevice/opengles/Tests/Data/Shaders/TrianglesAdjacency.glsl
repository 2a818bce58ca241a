#version 150
#ifdef VERTEX
in vec4 in_POSITION0;
void main()
{
    gl_Position = in_POSITION0;
}
#endif
#ifdef GEOMETRY
layout(triangles_adjacency) in;
layout(triangle_strip, max_vertices = 3) out;
void main()
{
    for (int i = 0; i < 6; i += 2)
    {
        gl_Position = gl_in[i].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
#endif
#ifdef FRAGMENT
out vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(1.0);
}
#endif
