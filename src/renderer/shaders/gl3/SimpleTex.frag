#version 150
in vec2 vUv;
uniform sampler2D Sampler0;
out vec4 fragColor;

// Opaque, so that a copy of a render target overwrites what lies under it.
void main()
{
    fragColor = vec4(texture(Sampler0, vUv).rgb, 1.0);
}
