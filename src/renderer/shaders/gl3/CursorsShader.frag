#version 150
in vec2 vUv;
uniform vec4 FragParam00;
out vec4 fragColor;

float Step(float edge0, float edge1, float x)
{
    float t = clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A white ring of radius r and half-width w around a white dot of radius cw: (cw, w, r) = FragParam00.xyz.
void main()
{
    float d = distance(vUv, vec2(0.5));
    float cw = FragParam00.x;
    float w = FragParam00.y;
    float r = FragParam00.z;
    float ring = 1.0 - (1.0 + Step(r, r + w, d) - Step(r - w, r, d));
    float t = clamp(1.0 - d / cw, 0.0, 1.0);
    float centre = t * t * (3.0 - 2.0 * t);
    fragColor = vec4(1.0) * ring + vec4(1.0) * centre;
}
