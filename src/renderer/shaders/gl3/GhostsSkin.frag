#version 150
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 CamWorldPos;
uniform vec4 SceneAmbient;
uniform vec4 FragParam00;
out vec4 fragColor;

// Surfaces facing the camera fade out; the silhouette turns opaque and dark.
void main()
{
    vec3 N = normalize(vNormal);
    vec3 V = normalize(CamWorldPos.xyz - vWorld);
    float e = max(dot(V, N), 0.0);
    float c = 1.0 - pow(e, 0.1 + 1.5 * FragParam00.x);
    float t = clamp((0.8 - c) / 0.1, 0.0, 1.0);
    float g = t * t * (3.0 - 2.0 * t);
    fragColor = vec4(SceneAmbient.rgb * g, c * SceneAmbient.a);
}
