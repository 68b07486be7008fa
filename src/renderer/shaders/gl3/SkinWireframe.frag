#version 150
uniform vec4 WireframeColor;
out vec4 fragColor;

void main()
{
    fragColor = WireframeColor;
}
