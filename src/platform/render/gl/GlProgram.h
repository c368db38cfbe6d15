#pragma once
// A linked GL program and its uniform locations, each looked up once. Every program of the
// GL back end is built here, so compile and link errors are reported the same way.
#include <map>
#include <string>

namespace platform {

class GlProgram {
public:
    // Compiles both stages under the context's version line and links them; 0 (with the
    // compiler's or linker's message logged, naming label) when either fails.
    static unsigned Build(const std::string& vertexBody, const std::string& fragmentBody,
                          const std::string& label);

    GlProgram() = default;
    explicit GlProgram(unsigned id) : _id(id) {}
    unsigned id() const { return _id; }
    explicit operator bool() const { return _id != 0; }
    void Use() const;
    // -1 when the program has no such uniform (the call setting it then does nothing).
    int Uniform(const char* name);
    // Frees the GL object; a program that shares another's id is forgotten, not freed.
    void Delete();
    void Forget();

private:
    unsigned _id = 0;
    std::map<std::string, int> _uniforms;
};

}  // namespace platform
