/*
 * Turns two shader bodies into a linked GL program and remembers where its uniforms are. Build
 * returns a bare id for a GlProgram to wrap. There is no destructor that frees it and copies share
 * the id, so one holder calls Delete and the others Forget.
 */
#include "platform/render/gl/GlProgram.h"

#include <epoxy/gl.h>

#include "platform/core/Log.h"

namespace platform {

namespace {

std::string VersionLine() {
    // A version line must open the source, so the bodies carry none. ES has no default precision
    // for floats in fragment shaders or for shadow samplers, hence the extra lines.
    if (epoxy_is_desktop_gl()) return "#version 330 core\n";
    return "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
}

// The object's info log (a shader's or a program's) as one line of text.
template <class GetLog>
std::string InfoLog(unsigned object, GetLog getLog) {
    char log[2048] = {0};
    getLog(object, sizeof log - 1, nullptr, log);
    return log;
}

unsigned CompileStage(GLenum type, const std::string& src, const std::string& label) {
    unsigned s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    Log::Error("Shader " + label + " does not compile: " + InfoLog(s, glGetShaderInfoLog));
    glDeleteShader(s);
    return 0;
}

}  // namespace

unsigned GlProgram::Build(const std::string& vsBody, const std::string& fsBody,
                          const std::string& label) {
    std::string h = VersionLine();
    unsigned vs = CompileStage(GL_VERTEX_SHADER, h + vsBody, label + " (vertex)");
    unsigned fs = CompileStage(GL_FRAGMENT_SHADER, h + fsBody, label + " (fragment)");
    // Tested only after both stages were compiled, so one run logs the errors of both.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    unsigned p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) return p;
    Log::Error("Shader " + label + " does not link: " + InfoLog(p, glGetProgramInfoLog));
    glDeleteProgram(p);
    return 0;
}

void GlProgram::Use() const { glUseProgram(_id); }

int GlProgram::Uniform(const char* name) {
    auto it = _uniforms.find(name);
    if (it != _uniforms.end()) return it->second;
    int loc = _id ? glGetUniformLocation(_id, name) : -1;
    // A -1 is stored too, so a uniform the program lacks is asked for only once.
    _uniforms[name] = loc;
    return loc;
}

void GlProgram::Delete() {
    if (_id) glDeleteProgram(_id);
    Forget();
}

void GlProgram::Forget() {
    _id = 0;
    _uniforms.clear();
}

}  // namespace platform
