#version 150
in vec2 vUv;
uniform sampler2D tex0;
out vec4 fragColor;

void main()
{
    vec4 texel = texture(tex0, vUv);
    fragColor = vec4(texel.rgb, texel.b);
}
