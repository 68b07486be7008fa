#version 120
uniform vec4 wireframeColor;

void main()
{
    gl_FragColor = wireframeColor;
}
