varying vec2 v_texcoord0;
varying vec4 v_color0;
uniform sampler2D s_tex;

void main()
{
    gl_FragColor = texture2D(s_tex, v_texcoord0) * v_color0;
}
