attribute vec2 a_position;
attribute vec2 a_texcoord0;
attribute vec4 a_color0;
varying vec2 v_texcoord0;
varying vec4 v_color0;
uniform mat4 u_viewProj;

void main()
{
    vec4 projected = u_viewProj * vec4(a_position, 0.0, 1.0);
    gl_Position = vec4(projected.xy, 0.0, 1.0);
    v_texcoord0 = a_texcoord0;
    v_color0 = a_color0;
}
