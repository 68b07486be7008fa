#version 150
in vec2 vUv;
uniform vec4 SceneAmbient;
uniform vec4 MatAmbient;
uniform vec4 MatAmbientFactor;
uniform vec4 MatDiffuse;
uniform vec4 MatEmissive;
uniform vec4 MatEmissiveFactor;
uniform vec4 TextureUsage;
uniform sampler2D Sampler0;
out vec4 fragColor;

void main()
{
    vec4 base = TextureUsage.x == 1.0 ? texture(Sampler0, vUv) : MatDiffuse;
    vec3 rgb = ((SceneAmbient + MatAmbient) * MatAmbientFactor * base).rgb + (MatEmissive * MatEmissiveFactor).rgb;
    fragColor = vec4(rgb, MatDiffuse.a);
}
