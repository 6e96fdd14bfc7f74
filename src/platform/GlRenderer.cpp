#include "platform/GlRenderer.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Mesh.h"
#include "platform/MeshRenderer.h"
#include "platform/Texture.h"

#include <GL/glcorearb.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace Platform
{

namespace
{

// The OpenGL functions the renderer calls, found by name in the current context.
#define ZORBLIT_GL_FUNCTIONS(X)                                                                                       \
    X(PFNGLGETSTRINGPROC, GetString)                                                                                  \
    X(PFNGLGETERRORPROC, GetError)                                                                                    \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                                    \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                                \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                                                                \
    X(PFNGLCLEARPROC, Clear)                                                                                          \
    X(PFNGLENABLEPROC, Enable)                                                                                        \
    X(PFNGLDISABLEPROC, Disable)                                                                                      \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                                  \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                                  \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                                                  \
    X(PFNGLCULLFACEPROC, CullFace)                                                                                    \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                                                  \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                                                                \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                                \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                              \
    X(PFNGLFINISHPROC, Finish)                                                                                        \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                            \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                            \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                          \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                              \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                                    \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                            \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                          \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                            \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                              \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                            \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                                  \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                          \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                                \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                                \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                                                    \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                                                                    \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                                                                \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                                                                \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                                      \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                                      \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                                \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                                \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                                \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                                \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                          \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                                      \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                              \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                                                            \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                                      \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                                      \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                                      \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                                        \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                                \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                                    \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                                    \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                                              \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)

struct GlApi
{
#define ZORBLIT_GL_DECLARE(type, name) type name = nullptr;
    ZORBLIT_GL_FUNCTIONS(ZORBLIT_GL_DECLARE)
#undef ZORBLIT_GL_DECLARE

    // Answers the names of the functions the context lacks (empty when all were found).
    std::string Load(GlRenderer::ProcLoader loader)
    {
        std::string missing;
#define ZORBLIT_GL_LOAD(type, name)                                                                                    \
    name = reinterpret_cast<type>(loader("gl" #name));                                                                 \
    if (name == nullptr)                                                                                               \
    {                                                                                                                  \
        missing += (missing.empty() ? "gl" : ", gl") + std::string(#name);                                            \
    }
        ZORBLIT_GL_FUNCTIONS(ZORBLIT_GL_LOAD)
#undef ZORBLIT_GL_LOAD
        return missing;
    }
};

const char* const VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_model;
uniform mat4 u_viewProjection;
uniform mat3 u_normalMatrix;
out vec3 v_normal;
out float v_up;
void main()
{
    v_normal = u_normalMatrix * a_normal;
    v_up = a_normal.y;
    gl_Position = u_viewProjection * (u_model * vec4(a_position, 1.0));
}
)";

const char* const FRAGMENT_SHADER = R"(#version 330 core
in vec3 v_normal;
in float v_up;
uniform vec4 u_color;
uniform vec4 u_topColor;
uniform vec3 u_towardsLight;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
out vec4 o_color;
void main()
{
    vec3 n = normalize(v_normal);
    float up = v_up;
    if (!gl_FrontFacing)
    {
        n = -n;
        up = -up;
    }
    vec4 albedo = up > 0.5 ? u_topColor : u_color;
    float diffuse = max(dot(n, u_towardsLight), 0.0);
    o_color = vec4(min(albedo.rgb * (u_ambient + u_lightColor * diffuse), vec3(1.0)), albedo.a);
}
)";

// Frames a mesh may go undrawn before its buffers are freed.
constexpr uint64_t MESH_IDLE_FRAMES = 600;

struct GpuMesh
{
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLsizei indexCount = 0;
    bool doubleSided = false;
    glm::vec3 centre{0.0f};
    uint64_t lastUsedFrame = 0;
};

struct OffscreenTarget
{
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
    uint64_t lastUsedFrame = 0;
};

struct Uniforms
{
    GLint model = -1;
    GLint viewProjection = -1;
    GLint normalMatrix = -1;
    GLint color = -1;
    GLint topColor = -1;
    GLint towardsLight = -1;
    GLint lightColor = -1;
    GLint ambient = -1;
};

struct Transparent
{
    const MeshRenderer* renderer;
    const GpuMesh* mesh;
    glm::mat4 model;
    float viewDepth; // view space z: more negative is farther
};

} // namespace

struct GlRenderer::State
{
    GlApi gl;
    GLuint program = 0;
    Uniforms uniforms;
    std::map<Mesh::Key, GpuMesh> meshes;
    std::map<std::tuple<int, int, int>, OffscreenTarget> targets;
    uint64_t frame = 0;
    int drawCalls = 0;
    int lastFrameDrawCalls = 0;

    GLuint Compile(GLenum kind, const char* source)
    {
        GLuint shader = gl.CreateShader(kind);
        gl.ShaderSource(shader, 1, &source, nullptr);
        gl.CompileShader(shader);
        GLint ok = GL_FALSE;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok != GL_TRUE)
        {
            char log[2048] = {};
            gl.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
            gl.DeleteShader(shader);
            throw std::runtime_error(std::string("OpenGL shader does not compile: ") + log);
        }
        return shader;
    }

    void BuildProgram()
    {
        GLuint vertex = Compile(GL_VERTEX_SHADER, VERTEX_SHADER);
        GLuint fragment = 0;
        try
        {
            fragment = Compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
        }
        catch (...)
        {
            gl.DeleteShader(vertex);
            throw;
        }
        program = gl.CreateProgram();
        gl.AttachShader(program, vertex);
        gl.AttachShader(program, fragment);
        gl.LinkProgram(program);
        gl.DeleteShader(vertex);
        gl.DeleteShader(fragment);
        GLint ok = GL_FALSE;
        gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE)
        {
            char log[2048] = {};
            gl.GetProgramInfoLog(program, sizeof(log), nullptr, log);
            gl.DeleteProgram(program);
            program = 0;
            throw std::runtime_error(std::string("OpenGL shaders do not link: ") + log);
        }
        uniforms.model = gl.GetUniformLocation(program, "u_model");
        uniforms.viewProjection = gl.GetUniformLocation(program, "u_viewProjection");
        uniforms.normalMatrix = gl.GetUniformLocation(program, "u_normalMatrix");
        uniforms.color = gl.GetUniformLocation(program, "u_color");
        uniforms.topColor = gl.GetUniformLocation(program, "u_topColor");
        uniforms.towardsLight = gl.GetUniformLocation(program, "u_towardsLight");
        uniforms.lightColor = gl.GetUniformLocation(program, "u_lightColor");
        uniforms.ambient = gl.GetUniformLocation(program, "u_ambient");
    }

    void FreeMesh(GpuMesh& mesh)
    {
        gl.DeleteVertexArrays(1, &mesh.vertexArray);
        gl.DeleteBuffers(1, &mesh.vertexBuffer);
        gl.DeleteBuffers(1, &mesh.indexBuffer);
    }

    void FreeTarget(OffscreenTarget& target)
    {
        gl.DeleteFramebuffers(1, &target.framebuffer);
        gl.DeleteRenderbuffers(1, &target.color);
        if (target.depth != 0)
        {
            gl.DeleteRenderbuffers(1, &target.depth);
        }
    }

    // The buffers of a shape, built on first use; null for a shape without triangles.
    const GpuMesh* MeshFor(const MeshShape& shape)
    {
        const Mesh::Key key = Mesh::KeyOf(shape);
        for (float value : key)
        {
            if (!std::isfinite(value))
            {
                return nullptr;
            }
        }
        auto found = meshes.find(key);
        if (found == meshes.end())
        {
            const Mesh mesh = Mesh::Build(shape);
            GpuMesh gpu;
            gpu.indexCount = static_cast<GLsizei>(mesh.Indices().size());
            gpu.doubleSided = mesh.DoubleSided();
            gpu.centre = 0.5f * (mesh.BoundsMin() + mesh.BoundsMax());
            if (!mesh.Empty())
            {
                gl.GenVertexArrays(1, &gpu.vertexArray);
                gl.GenBuffers(1, &gpu.vertexBuffer);
                gl.GenBuffers(1, &gpu.indexBuffer);
                gl.BindVertexArray(gpu.vertexArray);
                gl.BindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
                gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Vertices().size() * sizeof(MeshVertex)),
                              mesh.Vertices().data(), GL_STATIC_DRAW);
                gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
                gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Indices().size() * sizeof(uint32_t)),
                              mesh.Indices().data(), GL_STATIC_DRAW);
                gl.EnableVertexAttribArray(0);
                gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                       reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
                gl.EnableVertexAttribArray(1);
                gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                       reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
                gl.BindVertexArray(0);
            }
            found = meshes.emplace(key, gpu).first;
        }
        found->second.lastUsedFrame = frame;
        return found->second.indexCount > 0 ? &found->second : nullptr;
    }

    // A framebuffer of the size and depth precision of a target texture; 0 when the driver
    // cannot make one.
    GLuint TargetFor(int width, int height, int depthBits)
    {
        const auto key = std::make_tuple(width, height, depthBits);
        auto found = targets.find(key);
        if (found == targets.end())
        {
            OffscreenTarget target;
            gl.GenFramebuffers(1, &target.framebuffer);
            gl.BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
            gl.GenRenderbuffers(1, &target.color);
            gl.BindRenderbuffer(GL_RENDERBUFFER, target.color);
            gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.color);
            if (depthBits > 0)
            {
                const GLenum format = depthBits == 16 ? GL_DEPTH_COMPONENT16
                                      : depthBits == 24 ? GL_DEPTH_COMPONENT24
                                                        : GL_DEPTH_COMPONENT32F;
                gl.GenRenderbuffers(1, &target.depth);
                gl.BindRenderbuffer(GL_RENDERBUFFER, target.depth);
                gl.RenderbufferStorage(GL_RENDERBUFFER, format, width, height);
                gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
            }
            gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
            const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            if (status != GL_FRAMEBUFFER_COMPLETE)
            {
                FreeTarget(target);
                Log::Error("OpenGL cannot render into a " + std::to_string(width) + " x " + std::to_string(height)
                           + " target (framebuffer status " + std::to_string(status) + ")");
                return 0;
            }
            found = targets.emplace(key, target).first;
        }
        found->second.lastUsedFrame = frame;
        return found->second.framebuffer;
    }

    // viewMirrors: the view turns the world's handedness (the camera's view does: the scene is
    // seen with +X to the right, +Y up and +Z ahead), which turns every winding on screen.
    void Draw(const GpuMesh& mesh, const glm::mat4& model, const Material& material, bool viewMirrors)
    {
        const glm::mat3 linear(model);
        const float determinant = glm::determinant(linear);
        if (!(std::abs(determinant) > 0.0f) || !std::isfinite(determinant))
        {
            return; // a zero scale: nothing to see, as nothing to touch
        }
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
        gl.FrontFace((determinant < 0.0f) != viewMirrors ? GL_CW : GL_CCW);
        if (mesh.doubleSided)
        {
            gl.Disable(GL_CULL_FACE);
        }
        else
        {
            gl.Enable(GL_CULL_FACE);
        }
        const glm::vec4 color = material.Color();
        const glm::vec4 top = material.TopColor();
        gl.UniformMatrix4fv(uniforms.model, 1, GL_FALSE, glm::value_ptr(model));
        gl.UniformMatrix3fv(uniforms.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        gl.Uniform4fv(uniforms.color, 1, glm::value_ptr(color));
        gl.Uniform4fv(uniforms.topColor, 1, glm::value_ptr(top));
        gl.BindVertexArray(mesh.vertexArray);
        gl.DrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
        ++drawCalls;
    }

    void DrawScene(const Camera& camera, bool depthTest)
    {
        const glm::mat4 view = camera.WorldToCameraMatrix();
        const glm::mat4 viewProjection = camera.ProjectionMatrix() * view;
        const bool viewMirrors = glm::determinant(glm::mat3(view)) < 0.0f;
        const Lighting& lighting = Renderer::GetLighting();
        const float length = glm::length(lighting.direction);
        const glm::vec3 towardsLight = length > 0.0f ? -lighting.direction / length : glm::vec3(0.0f, 1.0f, 0.0f);

        gl.UseProgram(program);
        gl.UniformMatrix4fv(uniforms.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        gl.Uniform3fv(uniforms.towardsLight, 1, glm::value_ptr(towardsLight));
        gl.Uniform3fv(uniforms.lightColor, 1, glm::value_ptr(lighting.color));
        gl.Uniform3fv(uniforms.ambient, 1, glm::value_ptr(lighting.ambient));
        if (depthTest)
        {
            gl.Enable(GL_DEPTH_TEST);
            gl.DepthFunc(GL_LEQUAL);
        }
        else
        {
            gl.Disable(GL_DEPTH_TEST);
        }
        gl.Disable(GL_BLEND);
        gl.DepthMask(GL_TRUE);

        std::vector<Transparent> transparent;
        for (const MeshRenderer* renderer : Engine::Get().FindComponentsOfType<MeshRenderer>())
        {
            if (!renderer->IsDrawn())
            {
                continue;
            }
            const GpuMesh* mesh = MeshFor(renderer->Shape());
            if (mesh == nullptr)
            {
                continue;
            }
            const glm::mat4 model = renderer->Placement();
            if (renderer->GetMaterial().IsTransparent())
            {
                const float depth = (view * model * glm::vec4(mesh->centre, 1.0f)).z;
                transparent.push_back({renderer, mesh, model, depth});
                continue;
            }
            Draw(*mesh, model, renderer->GetMaterial(), viewMirrors);
        }

        if (!transparent.empty())
        {
            std::stable_sort(transparent.begin(), transparent.end(), [](const Transparent& a, const Transparent& b) {
                if (a.renderer->SortingOrder() != b.renderer->SortingOrder())
                {
                    return a.renderer->SortingOrder() < b.renderer->SortingOrder();
                }
                return a.viewDepth < b.viewDepth;
            });
            gl.Enable(GL_BLEND);
            gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            gl.DepthMask(GL_FALSE);
            for (const Transparent& item : transparent)
            {
                Draw(*item.mesh, item.model, item.renderer->GetMaterial(), viewMirrors);
            }
            gl.DepthMask(GL_TRUE);
            gl.Disable(GL_BLEND);
        }
        gl.BindVertexArray(0);
        gl.UseProgram(0);
    }

    // Drops the buffers nothing drew for a while.
    void Evict()
    {
        for (auto it = meshes.begin(); it != meshes.end();)
        {
            if (frame - it->second.lastUsedFrame > MESH_IDLE_FRAMES)
            {
                FreeMesh(it->second);
                it = meshes.erase(it);
            }
            else
            {
                ++it;
            }
        }
        for (auto it = targets.begin(); it != targets.end();)
        {
            if (frame - it->second.lastUsedFrame > MESH_IDLE_FRAMES)
            {
                FreeTarget(it->second);
                it = targets.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
};

GlRenderer::GlRenderer(ProcLoader loader) : m_state(std::make_unique<State>())
{
    if (loader == nullptr)
    {
        throw std::runtime_error("OpenGL renderer made without a function loader");
    }
    const std::string missing = m_state->gl.Load(loader);
    if (!missing.empty())
    {
        throw std::runtime_error("OpenGL context lacks " + missing);
    }
    m_state->BuildProgram();
    GlApi& gl = m_state->gl;
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.CullFace(GL_BACK);
    const GLenum error = gl.GetError();
    if (error != GL_NO_ERROR)
    {
        Log::Warning("OpenGL reported error " + std::to_string(error) + " while the renderer started");
    }
}

GlRenderer::~GlRenderer()
{
    State& state = *m_state;
    for (auto& [key, mesh] : state.meshes)
    {
        state.FreeMesh(mesh);
    }
    for (auto& [key, target] : state.targets)
    {
        state.FreeTarget(target);
    }
    if (state.program != 0)
    {
        state.gl.DeleteProgram(state.program);
    }
}

void GlRenderer::Render(Camera& camera)
{
    State& state = *m_state;
    GlApi& gl = state.gl;
    const std::shared_ptr<RenderTexture>& target = camera.TargetTexture();
    const bool offscreen = target && target->IsCreated();
    int width = Input::ScreenWidth();
    int height = Input::ScreenHeight();
    GLuint framebuffer = 0;
    if (offscreen)
    {
        width = target->Width();
        height = target->Height();
        framebuffer = state.TargetFor(width, height, target->DepthBits());
        if (framebuffer == 0)
        {
            target->Clear(Color32::FromColor(camera.BackgroundColor()));
            return;
        }
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.Viewport(0, 0, width, height);
    const glm::vec4& background = camera.BackgroundColor();
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(background.r, background.g, background.b, background.a);
    gl.ClearDepth(1.0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    state.DrawScene(camera, !offscreen || target->DepthBits() > 0);

    if (offscreen)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
                target->SetPixel(x, y, Color32{p[0], p[1], p[2], p[3]});
            }
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

void GlRenderer::RenderFrame()
{
    State& state = *m_state;
    GlApi& gl = state.gl;
    ++state.frame;
    state.drawCalls = 0;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, Input::ScreenWidth(), Input::ScreenHeight());
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.ClearDepth(1.0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Renderer::RenderFrame();
    state.lastFrameDrawCalls = state.drawCalls;
    state.Evict();
}

std::unique_ptr<Texture2D> GlRenderer::ReadScreen()
{
    GlApi& gl = m_state->gl;
    const int width = Input::ScreenWidth();
    const int height = Input::ScreenHeight();
    if (width < 1 || height < 1 || width > Texture::MAX_SIZE || height > Texture::MAX_SIZE)
    {
        return nullptr;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.ReadBuffer(GL_BACK);
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto image = std::make_unique<Texture2D>(width, height);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            image->SetPixel(x, y, Color32{p[0], p[1], p[2], 255});
        }
    }
    image->Apply();
    return image;
}

void GlRenderer::Finish()
{
    m_state->gl.Finish();
}

std::string GlRenderer::Description() const
{
    const GlApi& gl = m_state->gl;
    const auto text = [&](GLenum name) {
        const GLubyte* value = gl.GetString(name);
        return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string("?");
    };
    return text(GL_RENDERER) + ", OpenGL " + text(GL_VERSION);
}

size_t GlRenderer::CachedMeshCount() const
{
    return m_state->meshes.size();
}

int GlRenderer::LastFrameDrawCalls() const
{
    return m_state->lastFrameDrawCalls;
}

} // namespace Platform
