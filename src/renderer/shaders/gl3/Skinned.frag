#version 150
in vec3 vNormal;
in vec3 vToLight;
in vec3 vToCamera;
in vec2 vUv;
in vec4 vOverlay;
uniform vec4 LightColour;
uniform vec4 LightDir;
uniform vec4 LightAttenuation;
uniform vec4 SceneAmbient;
uniform vec4 MatDiffuse;
uniform vec4 MatSpecular;
uniform vec4 MatEmissive;
uniform vec4 MatEmissiveFactor;
uniform float MatShininess;
uniform int TextureUsage;
uniform sampler2D Sampler0;
uniform sampler2D Sampler1;
uniform sampler2D Sampler2;
uniform sampler2D Sampler3;
uniform sampler2D Sampler4;
uniform vec4 DebugParam;
out vec4 fragColor;

const float kPi = 3.14159;

// Spot cone: 1 with equal angles (no cone), else how far L lies inside the outer cone towards the inner one.
float ConeFactor(vec3 L)
{
    float outer = cos(LightAttenuation.y * 0.5);
    float b = cos(LightAttenuation.z * 0.5) - outer;
    if (b == 0.0)
        return 1.0;
    return (dot(LightDir.xyz, L) - outer) / b;
}

float Ggx(vec3 N, vec3 V, vec3 L, float roughness, float f0)
{
    float alpha = roughness * roughness;
    vec3 H = normalize(V + L);
    float nl = clamp(dot(N, L), 0.0, 1.0);
    float nv = clamp(dot(N, V), 0.0, 1.0);
    float nh = clamp(dot(N, H), 0.0, 1.0);
    float lh = clamp(dot(L, H), 0.0, 1.0);
    float a2 = alpha * alpha;
    float denominator = nh * nh * (a2 - 1.0) + 1.0;
    float D = a2 / (kPi * denominator * denominator);
    float F = f0 + (1.0 - f0) * pow(1.0 - lh, 5.0);
    float k = alpha / 2.0;
    float visibility = 1.0 / ((nl * (1.0 - k) + k) * (nv * (1.0 - k) + k));
    return nl * D * F * visibility;
}

vec3 Ggx3(vec3 N, vec3 V, vec3 L, float roughness, vec3 f0)
{
    return vec3(Ggx(N, V, L, roughness, f0.r), Ggx(N, V, L, roughness, f0.g), Ggx(N, V, L, roughness, f0.b));
}

float RoughnessOf(float shininess)
{
    return sqrt(2.0 / (shininess + 2.0));
}

// Normal mapping without stored tangents: the frame comes from the screen-space derivatives of the position
// and the texture coordinates.
vec3 MappedNormal(vec3 N, vec3 V, vec2 uv, vec3 texel)
{
    vec3 m = texel * (255.0 / 127.0) - 128.0 / 127.0;
    vec3 p = -V;
    vec3 dpx = dFdx(p);
    vec3 dpy = dFdy(p);
    vec2 duvx = dFdx(uv);
    vec2 duvy = dFdy(uv);
    vec3 T = cross(dpy, N) * duvx.x + cross(N, dpx) * duvy.x;
    vec3 B = cross(dpy, N) * duvx.y + cross(N, dpx) * duvy.y;
    float scale = inversesqrt(max(dot(T, T), dot(B, B)));
    return normalize(T * scale * m.x + B * scale * m.y + N * m.z);
}

void main()
{
    vec3 N = normalize(vNormal);
    vec3 L = normalize(vToLight);
    vec3 V = normalize(vToCamera);
    if ((TextureUsage & 2) != 0)
        N = MappedNormal(N, V, vUv, texture(Sampler1, vUv).rgb);
    bool specularMap = (TextureUsage & 4) != 0;
    vec4 base = (TextureUsage & 1) != 0 ? texture(Sampler0, vUv) : MatDiffuse;
    vec4 specularColour = specularMap ? texture(Sampler2, vUv) : MatSpecular;
    vec4 factors = (TextureUsage & 8) != 0 ? texture(Sampler3, vUv) : vec4(MatSpecular.www, 1.0);
    vec4 emissive = ((TextureUsage & 16) != 0 ? texture(Sampler4, vUv) : MatEmissive) * MatEmissiveFactor;

    vec4 ambient = SceneAmbient * base;
    float cone = max(ConeFactor(L), 0.0);
    float nl = dot(N, L);
    float lambert = clamp(nl, 0.0, 1.0);
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    if (nl > 0.0) {
        diffuse = LightColour.rgb * lambert * base.rgb * cone;
        vec3 R = reflect(-L, N);
        specular = LightColour.rgb * specularColour.rgb * factors.rgb * pow(max(dot(R, V), 0.0), MatShininess) * cone;
    }
    vec4 result = ambient + vec4(emissive.rgb + diffuse + specular, 0.0);

    if (DebugParam.w != 0.0) {
        int view = int(DebugParam.x + 0.5);
        vec3 lit = LightColour.rgb * lambert * base.rgb;
        float shininess = specularMap ? (1.0 - (specularColour.r + specularColour.g + specularColour.b) / 3.0) * 128.0
                                      : MatShininess;
        vec3 ggx = Ggx3(N, V, L, RoughnessOf(shininess), vec3(1.0)) * LightColour.rgb;
        vec3 rgb = ambient.rgb + emissive.rgb + (lit / kPi + ggx * specularColour.rgb) * cone;
        if (view == 1)
            rgb = ambient.rgb;
        else if (view == 2)
            rgb = lit;
        else if (view == 3)
            rgb = ambient.rgb + lit;
        else if (view == 4)
            rgb = ambient.rgb + lit + ggx * specularColour.rgb * cone;
        else if (view == 5)
            rgb = ambient.rgb + lit + ggx * specularColour.rgb * cone + emissive.rgb;
        else if (view == 6)
            rgb = LightColour.rgb * lambert;
        else if (view == 7)
            rgb = Ggx3(N, V, L, (1.0 - specularColour.r) * 2.0, vec3(1.0, 1.0, 0.0));
        else if (view == 8)
            rgb = ggx;
        else if (view == 9)
            rgb = ambient.rgb + emissive.rgb + lit / kPi * cone * cone
                + Ggx3(N, V, L, specularColour.r * 2.0, vec3(1.0));
        else if (view == 10)
            rgb = N * 0.5 + 0.5;
        result.rgb = rgb;
    }
    fragColor = vec4(mix(result.rgb, vOverlay.rgb, vOverlay.a), result.a);
}
