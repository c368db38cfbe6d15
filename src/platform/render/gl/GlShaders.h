#pragma once
// The GLSL sources of the GL back end, without their version line (GlProgram adds the one
// the context takes). Each compiles as both 330 core and 300 es.
namespace platform::glsl {

// The standard shader: one source, its features chosen by #defines (GlShaderVariants).
extern const char* const kMainVs;
extern const char* const kMainFs;
// Depth only, for the shadow map: plain, INSTANCED, or IMPOSTOR (a sphere as a disc).
extern const char* const kDepthVs;
extern const char* const kDepthFs;
extern const char* const kDiscFs;
// Magenta: what draws when a program does not build.
extern const char* const kErrorFs;
// A full-screen triangle shading the sky from the horizon's colour up to the zenith's.
extern const char* const kSkyVs;
extern const char* const kSkyFs;
// A full-screen triangle that copies (and may post-process) a texture.
extern const char* const kPostVs;
extern const char* const kPostFs;

}  // namespace platform::glsl
