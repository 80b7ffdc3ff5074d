#pragma once
// The few OpenGL helpers an OpenGL view's drawing needs: a program built from vertex and fragment
// sources with its attributes bound to fixed locations by name before linking (so vertex arrays
// can be set up by number), blending with separate colour and alpha factors, and the
// orthographic projection over a view's pixels (scale x size, y up, depth -1024 to 1024).
// Thread contract: the thread whose context is current (the main thread for views).
#include <QMatrix4x4>
#include <QSizeF>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

class QOpenGLShaderProgram;

namespace ui {

class GLShaderProgram
{
public:
    // The flat-colour program of stroke drawing: "a_position" and "a_color" per vertex, the
    // position multiplied by "u_MVPMatrix", the colour passed on unchanged.
    static const char *const kColorVertexSource;
    static const char *const kColorFragmentSource;

    GLShaderProgram();
    ~GLShaderProgram();
    GLShaderProgram(const GLShaderProgram &) = delete;
    GLShaderProgram &operator=(const GLShaderProgram &) = delete;

    // Compiles and links with the context current; false (with the log kept) on any failure.
    bool build(const char *vertexSource, const char *fragmentSource,
        const std::vector<std::pair<const char *, int>> &attributeLocations);
    QString log() const { return m_log; }
    bool isLinked() const;
    bool bind();
    void release();
    // -1 when the program has no such uniform.
    int uniformLocation(const char *name) const;
    void setUniformValue(const char *name, const QMatrix4x4 &value);

    // glBlendFuncSeparate with blending switched on.
    static void setBlending(
        unsigned sourceColor, unsigned destinationColor, unsigned sourceAlpha, unsigned destinationAlpha);
    static QMatrix4x4 orthographic(qreal scale, const QSizeF &size);

private:
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    QString m_log;
};

} // namespace ui
