#version 150
in vec2 vUv;
uniform sampler2D Sampler0;
out vec4 fragColor;

void main()
{
    fragColor = texture(Sampler0, vUv);
}
