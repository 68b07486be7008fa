#version 150
in vec3 vObject;
uniform vec4 materialDiffuse;
uniform vec4 FragParam;
out vec4 fragColor;

void main()
{
    vec4 gradient = mix(vec4(0.93, 0.2, 0.0, 1.0), vec4(0.95, 0.54, 0.25, 1.0), vObject.y);
    fragColor = mix(materialDiffuse, gradient, FragParam.x);
}
