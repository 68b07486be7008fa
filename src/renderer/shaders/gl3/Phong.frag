#version 150
in vec3 vNormal;
in vec3 vToLight;
in vec3 vToCamera;
in vec2 vUv;
in vec4 vShadowCoord;
uniform vec4 LightColour;
uniform vec4 LightDir;
uniform vec4 LightAttenuation;
uniform vec4 SceneAmbient;
uniform vec4 MatAmbient;
uniform vec4 MatAmbientFactor;
uniform vec4 MatDiffuse;
uniform vec4 MatSpecular;
uniform vec4 MatEmissive;
uniform vec4 MatEmissiveFactor;
uniform float MatShininess;
uniform vec4 TextureUsage;
uniform int Shadowed;
uniform sampler2DShadow shadowMap0;
uniform sampler2D Sampler0;
uniform sampler2D Sampler1;
uniform sampler2D Sampler2;
uniform sampler2D Sampler3;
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

const vec2 kTaps[12] = vec2[12](vec2(0.617481, -0.613392), vec2(-0.040254, 0.170019), vec2(0.791925, -0.299417),
    vec2(0.493210, 0.645680), vec2(0.027070, 0.421003), vec2(-0.271096, -0.817194), vec2(-0.668203, -0.705374),
    vec2(-0.108615, 0.977050), vec2(0.142369, 0.063326), vec2(0.326090, -0.667531), vec2(-0.295755, -0.098422),
    vec2(0.215369, -0.885922));

// 1 where lit, down to 0.1 in full shadow; points outside the map are lit.
float ShadowFactor()
{
    if (Shadowed != 1 || vShadowCoord.w <= 0.0)
        return 1.0;
    vec3 c = vShadowCoord.xyz / vShadowCoord.w;
    if (!(c.x > 0.01 && c.x < 0.99 && c.y > 0.01 && c.y < 0.99))
        return 1.0;
    float sum = 0.0;
    for (int i = 0; i < 12; ++i)
        sum += texture(shadowMap0, vec3(c.xy + 0.002 * kTaps[i], c.z));
    return clamp(sum / 12.0, 0.1, 1.0);
}

void main()
{
    vec3 N = normalize(vNormal);
    vec3 L = normalize(vToLight);
    vec3 V = normalize(vToCamera);
    if (TextureUsage.y == 1.0)
        N = MappedNormal(N, V, vUv, texture(Sampler1, vUv).rgb);
    vec4 base = TextureUsage.x == 1.0 ? texture(Sampler0, vUv) : MatDiffuse;
    vec4 specularColour = TextureUsage.z == 1.0 ? texture(Sampler2, vUv) : MatSpecular;
    vec4 factors = TextureUsage.w == 1.0 ? texture(Sampler3, vUv) : vec4(MatSpecular.www, 1.0);

    vec4 ambient = (SceneAmbient + MatAmbient) * MatAmbientFactor * base;
    vec4 emissive = MatEmissive * MatEmissiveFactor;
    float lambert = clamp(dot(N, L), 0.0, 1.0);
    float rawCone = ConeFactor(L);
    float cone = clamp(rawCone, 0.0, 1.0);
    vec4 diffuse = LightColour * lambert * base * cone;
    vec3 R = reflect(-L, N);
    vec4 specular = LightColour * specularColour * factors * pow(max(dot(R, V), 0.0), MatShininess) * cone;
    float shadow = ShadowFactor();
    vec3 rgb = ambient.rgb + emissive.rgb + (diffuse.rgb + specular.rgb) * shadow;

    if (DebugParam.w != 0.0) {
        int view = int(DebugParam.x + 0.5);
        vec3 lit = LightColour.rgb * lambert * base.rgb;
        float roughness = RoughnessOf(MatShininess);
        if (view == 1)
            rgb = ambient.rgb;
        else if (view == 2)
            rgb = lit;
        else if (view == 3)
            rgb = ambient.rgb + lit;
        else if (view == 4)
            rgb = ambient.rgb + lit + specular.rgb;
        else if (view == 5)
            rgb = ambient.rgb + lit + specular.rgb + emissive.rgb;
        else if (view == 6)
            rgb = LightColour.rgb * lambert;
        else if (view == 7)
            rgb = specular.rgb;
        else if (view == 8)
            rgb = Ggx3(N, V, L, roughness, specularColour.rgb) * LightColour.rgb;
        else if (view == 9)
            rgb = ambient.rgb + emissive.rgb
                + (diffuse.rgb / kPi + Ggx3(N, V, L, roughness, specularColour.rgb) * LightColour.rgb) * cone * shadow;
        else if (view == 10)
            rgb = rawCone < 0.0 ? vec3(1.0, 0.0, 0.0) : (rawCone > 1.0 ? vec3(0.0, 0.0, 1.0) : vec3(rawCone));
    }
    fragColor = vec4(rgb, MatDiffuse.a);
}
