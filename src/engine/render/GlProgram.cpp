/*
 * Compiles a vertex and a fragment body behind a common version header and links them into one
 * program owned by this object. All calls that reach GL, including the destructor's when a program
 * is held, need the GL context to be current. A failed build leaves the object empty, with id 0.
 */
#include "engine/render/GlProgram.h"

#include <GLES3/gl3.h>

#include <vector>

namespace engine {

namespace {

// Returns 0 on failure, with the stage and the driver's log in `error`; on success `error` is left
// as it was.
unsigned Compile(GLenum kind, const std::string& source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
        // The reported length includes the closing zero; one byte is kept even for an empty log so
        // that data() is a valid string.
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1), '\0');
        glGetShaderInfoLog(shader, len, nullptr, log.data());
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlProgram::~GlProgram() { Release(); }

void GlProgram::Release() {
    if (program_) glDeleteProgram(program_);
    program_ = 0;
}

bool GlProgram::Build(bool gles, const char* vertexBody, const char* fragmentBody, std::string& error) {
    // The old program goes first, so a failed rebuild does not fall back to it.
    Release();
    // GLSL wants the version line first, so the bodies must not carry their own.
    const std::string header = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                    : "#version 330 core\n";
    GLuint vs = Compile(GL_VERTEX_SHADER, header + vertexBody, error);
    if (!vs) return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, header + fragmentBody, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // GL keeps attached shaders alive until the program is deleted, so only the program needs
    // tracking from here on.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1), '\0');
        glGetProgramInfoLog(p, len, nullptr, log.data());
        error = std::string("link: ") + log.data();
        glDeleteProgram(p);
        return false;
    }
    program_ = p;
    return true;
}

int GlProgram::Uniform(const char* name) const { return program_ ? glGetUniformLocation(program_, name) : -1; }

}  // namespace engine
