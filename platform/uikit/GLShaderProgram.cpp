/*
 * Wraps a Qt shader program so that its methods can be called whether or not a build succeeded.
 * build() must run first with a context current; after a failure there is no program, and binding,
 * uniform lookups and uniform setting do nothing or report failure.
 */
#include "platform/uikit/GLShaderProgram.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

namespace ui {

const char *const GLShaderProgram::kColorVertexSource = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying vec4 v_color;
void main() { gl_Position = u_MVPMatrix * a_position; v_color = a_color; }
)";
const char *const GLShaderProgram::kColorFragmentSource = R"(
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
)";

GLShaderProgram::GLShaderProgram() = default;

// Defined here because unique_ptr needs the complete QOpenGLShaderProgram to delete it.
GLShaderProgram::~GLShaderProgram() = default;

bool GLShaderProgram::build(const char *vertexSource, const char *fragmentSource,
    const std::vector<std::pair<const char *, int>> &attributeLocations)
{
    // Replaces any earlier program at once, so a failed rebuild does not fall back to the old one.
    m_program = std::make_unique<QOpenGLShaderProgram>();
    bool ok = m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource)
        && m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource);
    if (ok) {
        // Locations take effect only at linking, so they are bound before link().
        for (const auto &[name, location] : attributeLocations)
            m_program->bindAttributeLocation(name, location);
        ok = m_program->link();
    }
    // Copied before a failed program is destroyed, which would take its log with it.
    m_log = m_program->log();
    if (!ok)
        m_program.reset();
    return ok;
}

bool GLShaderProgram::isLinked() const
{
    return m_program && m_program->isLinked();
}

bool GLShaderProgram::bind()
{
    return m_program && m_program->bind();
}

void GLShaderProgram::release()
{
    if (m_program)
        m_program->release();
}

int GLShaderProgram::uniformLocation(const char *name) const
{
    return m_program ? m_program->uniformLocation(name) : -1;
}

void GLShaderProgram::setUniformValue(const char *name, const QMatrix4x4 &value)
{
    // Qt sets the uniform on the program in use, so bind() has to come first.
    if (m_program)
        m_program->setUniformValue(name, value);
}

void GLShaderProgram::setBlending(
    unsigned sourceColor, unsigned destinationColor, unsigned sourceAlpha, unsigned destinationAlpha)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context)
        return;
    QOpenGLFunctions *f = context->functions();
    f->glEnable(GL_BLEND);
    f->glBlendFuncSeparate(sourceColor, destinationColor, sourceAlpha, destinationAlpha);
}

QMatrix4x4 GLShaderProgram::orthographic(qreal scale, const QSizeF &size)
{
    QMatrix4x4 m;
    // Scale 2 with a 100 x 50 view spans 0 to 200 across and 0 to 100 upwards.
    m.ortho(0, float(scale * size.width()), 0, float(scale * size.height()), -1024, 1024);
    return m;
}

} // namespace ui
