#version 150
in vec3 vNormal;
in vec2 vUv;
uniform vec4 CamDir;
uniform vec4 SceneAmbient;
uniform vec4 MatAmbientFactor;
uniform vec4 MatDiffuse;
uniform vec4 MatEmissive;
uniform vec4 MatEmissiveFactor;
uniform vec4 TextureUsage;
uniform sampler2D Sampler0;
out vec4 fragColor;

// A light at the camera, shining along its view.
void main()
{
    vec3 N = normalize(vNormal);
    vec3 toEye = -normalize(CamDir.xyz);
    float x = TextureUsage.x;
    vec4 base = texture(Sampler0, vUv) * x + MatDiffuse * (1.0 - x);
    vec4 ambient = SceneAmbient * base * MatAmbientFactor;
    vec4 emissive = MatEmissive * MatEmissiveFactor;
    float lambert = max(0.0, dot(N, toEye));
    vec3 R = reflect(N, toEye);
    float specular = pow(max(dot(R, -N), 0.0), 16.0);
    vec3 light = vec3(0.25);
    vec3 rgb = ambient.rgb + emissive.rgb + lambert * base.rgb * light + specular * base.rgb * vec3(0.25, 0.25, 0.125) * light;
    fragColor = vec4(rgb, MatDiffuse.a);
}
