#pragma once
#include <string>

namespace engine {

/// A linked GL shader program. Sources are the bodies after the version line, which is chosen for
/// GL ES 3.0 or desktop GL 3.3 core.
class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    /// False with `error` holding the compiler's or linker's log.
    bool Build(bool gles, const char* vertexBody, const char* fragmentBody, std::string& error);
    unsigned id() const { return program_; }
    /// -1 for a uniform the program does not use.
    int Uniform(const char* name) const;
    void Release();

private:
    unsigned program_ = 0;
};

}  // namespace engine
