/*
 * Draws the scene's meshes and the UI through OpenGL functions looked up at run time. A frame lays
 * out the UI, lets the cameras draw through Render, puts the screen canvases on top, then drops
 * idle GPU objects and calls the overlay. Each camera pass turns the scene into instanced batches
 * that share one instance buffer, and a camera with a created target texture has its pixels read
 * back into it. Programs, mesh buffers, framebuffers and texture copies live in State, stamped
 * with a frame counter. The context has to be current for construction, drawing and destruction
 * alike.
 */
#include "platform/GlRenderer.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Mesh.h"
#include "platform/MeshRenderer.h"
#include "platform/SceneDrawList.h"
#include "platform/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIDrawList.h"

#include <GL/glcorearb.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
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
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                                                          \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                                                              \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                                      \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                                      \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                                      \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                                        \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                                \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                                    \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                                    \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                                              \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                                              \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                              \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                              \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                                \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                          \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                                        \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                          \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                                  \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                                \
    X(PFNGLSCISSORPROC, Scissor)

// Holds one function pointer per entry of the list above, named without the gl prefix. The list is
// expanded twice, once to declare the pointers and once to fill them, so a new function needs a
// single new entry. The pointers stay null until Load has run, so nothing may be called before
// that.
struct GlApi
{
#define ZORBLIT_GL_DECLARE(type, name) type name = nullptr;
    ZORBLIT_GL_FUNCTIONS(ZORBLIT_GL_DECLARE)
#undef ZORBLIT_GL_DECLARE

    // Answers the names of the functions the context lacks (empty when all were found).
    std::string Load(GlRenderer::ProcLoader loader)
    {
        std::string missing;
// A failed lookup doesn't stop the loading, so the caller can report the gaps together. The prefix
// is part of the separator: with GetError and Finish lacking, the text grows from "glGetError" to
// "glGetError, glFinish".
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

// The scene: each object is an instance (MeshInstance) of its batch's mesh, lit at its
// vertices (the light is diffuse only, so it varies too little across a triangle to need
// working out at every pixel); the top colour is chosen per pixel, so a cap's edge stays sharp.
// Meshes seen from both sides (DOUBLE_SIDED) also carry the light falling on their inside.
const char* const VERTEX_SHADER = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in mat4 i_model;
layout(location = 6) in mat3 i_normalMatrix;
layout(location = 9) in vec4 i_color;
layout(location = 10) in vec4 i_topColor;
uniform mat4 u_viewProjection;
uniform vec3 u_towardsLight;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
out vec3 v_light;
out float v_up;
#ifdef DOUBLE_SIDED
out vec3 v_insideLight;
#endif
flat out vec4 v_color;
flat out vec4 v_topColor;
void main()
{
    float facing = dot(normalize(i_normalMatrix * a_normal), u_towardsLight);
    v_light = u_ambient + u_lightColor * max(facing, 0.0);
#ifdef DOUBLE_SIDED
    v_insideLight = u_ambient + u_lightColor * max(-facing, 0.0);
#endif
    v_up = a_normal.y;
    v_color = i_color;
    v_topColor = i_topColor;
    gl_Position = u_viewProjection * (i_model * vec4(a_position, 1.0));
}
)";

// Picks the top colour where the mesh's own normal has y above 0.5, that is less than 60 degrees
// from the mesh's up axis. The normal is not rotated for this test, so a tipped object keeps its
// top colour on its own top. On the inside of a double sided mesh the normal counts as reversed,
// hence the negated value. Light brightens the colour up to 1 and leaves alpha alone.
const char* const FRAGMENT_SHADER = R"(
in vec3 v_light;
in float v_up;
#ifdef DOUBLE_SIDED
in vec3 v_insideLight;
#endif
flat in vec4 v_color;
flat in vec4 v_topColor;
out vec4 o_color;
void main()
{
#ifdef DOUBLE_SIDED
    vec3 light = gl_FrontFacing ? v_light : v_insideLight;
    float up = gl_FrontFacing ? v_up : -v_up;
#else
    vec3 light = v_light;
    float up = v_up;
#endif
    vec4 albedo = up > 0.5 ? v_topColor : v_color;
    o_color = vec4(min(albedo.rgb * light, vec3(1.0)), albedo.a);
}
)";

// The scene's shaders for meshes seen from outside only, or from both sides.
std::string SceneShader(const char* body, bool doubleSided)
{
    // GLSL wants the version line ahead of everything else, so the scene shader bodies carry none
    // and get it here, followed by the define. Both shaders of a program must be built with the
    // same flag, since it adds a varying that one writes and the other reads.
    return std::string("#version 330 core\n") + (doubleSided ? "#define DOUBLE_SIDED\n" : "") + body;
}

// The UI: textured, coloured triangles; a uv below 0 takes the colour alone.
const char* const UI_VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_projection;
out vec2 v_uv;
out vec4 v_color;
void main()
{
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_projection * vec4(a_position, 1.0);
}
)";

// The sign of uv.x is the switch between plain and textured triangles, so both kinds can share one
// program and one vertex stream. A plain triangle needs a negative uv.x at all three corners,
// because the value is interpolated before it is tested.
const char* const UI_FRAGMENT_SHADER = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main()
{
    vec4 color = v_color;
    if (v_uv.x >= 0.0)
    {
        color *= texture(u_texture, v_uv);
    }
    o_color = color;
}
)";

// Frames a mesh may go undrawn before its buffers are freed.
constexpr uint64_t MESH_IDLE_FRAMES = 600;

// The GPU side of one mesh shape, kept in the cache under the shape's key. A shape without
// triangles gets an entry too, with an index count of 0 and no GL objects, so it isn't built again
// at each request.
struct GpuMesh
{
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLsizei indexCount = 0;
    bool doubleSided = false;
    // Kept from the build, so that the scene list can ask for the bounds in every pass without the
    // vertices being held in memory.
    SceneDrawList::Bounds bounds;
    uint64_t lastUsedFrame = 0;
};

// A framebuffer with its colour and depth storage, shared by the cameras whose targets agree in
// size and depth bits. Sharing works because a pass clears it first and copies the result out
// before it ends.
struct OffscreenTarget
{
    GLuint framebuffer = 0;
    GLuint color = 0;
    // Stays 0 for a target without depth, in which case there is nothing attached and nothing to
    // free.
    GLuint depth = 0;
    uint64_t lastUsedFrame = 0;
};

// Where the instance attributes start (after position and normal), and how many locations
// one instance takes: the model matrix (4), the normal matrix (3) and the two colours.
constexpr GLuint INSTANCE_LOCATION = 2;
// Together with the start at 2 this covers locations 2 to 10: 2 to 5 for the model matrix, 6 to 8
// for the normal matrix, 9 and 10 for the colours. The numbers must agree with the layout lines of
// the scene's vertex shader and with PointInstances.
constexpr GLuint INSTANCE_LOCATIONS = 9;

// A scene program and where its uniforms are.
struct SceneProgram
{
    GLuint id = 0;
    // A location of -1 means the linked program has no such uniform in use. OpenGL ignores a write
    // to -1, so the setters need no check.
    GLint viewProjection = -1;
    GLint towardsLight = -1;
    GLint lightColor = -1;
    GLint ambient = -1;
};

// A texture of the UI uploaded to the driver, for the revision it was uploaded at.
struct GpuTexture
{
    GLuint id = 0;
    // Compared with the texture's applied revision, and a difference triggers an upload. It says
    // which pixels the driver holds, not how often they were sent.
    int revision = -1;
    // A weak reference, so the cache doesn't keep a texture alive. It also tells a living texture
    // from a new one that was given the same address.
    std::weak_ptr<Texture2D> source;
    uint64_t lastUsedFrame = 0;
};

} // namespace

// Everything the renderer keeps between calls. The destructor of GlRenderer frees the GL objects
// by hand, so an object added here needs its own line there.
struct GlRenderer::State
{
    GlApi gl;
    // For meshes seen from outside only, and for those seen from both sides.
    SceneProgram program;
    SceneProgram doubleSidedProgram;
    // Lets Draw skip a program switch when neighbouring batches use the same one. It is valid
    // during DrawScene's batch loop, as the UI changes programs without updating it.
    GLuint usedProgram = 0; // the scene program in use while a pass draws its batches
    // The scene's objects of one camera pass, sent as one stream of instances.
    SceneDrawList sceneList;
    // One buffer for all mesh vertex arrays. They refer to it by name, so it has to be generated
    // before the first mesh is built, while its contents may be replaced in each pass.
    GLuint instanceBuffer = 0;
    std::map<Mesh::Key, GpuMesh> meshes;
    std::map<std::tuple<int, int, int>, OffscreenTarget> targets;
    // Grows by one per RenderFrame and stands still when a camera is rendered on its own. Since
    // each stamp is a copy of it, the unsigned differences in Evict can't wrap below zero.
    uint64_t frame = 0;
    // The running count. RenderFrame sets it to 0 at its start and copies it at its end, so draws
    // made between two frames don't show up in the published number.
    int drawCalls = 0;
    int lastFrameDrawCalls = 0;
    // The UI: its program, one stream of vertices per frame, and its textures.
    GLuint uiProgram = 0;
    GLint uiProjection = -1;
    GLint uiTexture = -1;
    GLuint uiVertexArray = 0;
    GLuint uiVertexBuffer = 0;
    // Keyed by bare address, which can be reused after a texture dies. TextureFor therefore checks
    // the stored weak reference before it trusts an entry.
    std::map<const Texture2D*, GpuTexture> uiTextures;
    UIDrawList uiList;
    std::vector<UIDrawList::Batch> uiBatches;
    // Inside RenderFrame the UI was laid out and sent for this frame; a camera rendered on its
    // own (Camera::Render) sends it first.
    bool inFramePass = false;
    std::function<void(int, int)> overlay;

    // Answers a compiled shader that the caller must delete. On failure the shader is deleted here
    // and the driver's log, cut to fit 2048 bytes with its ending zero, goes into the exception.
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

    // Compiles both stages and links them into a program owned by the caller. Each way out by an
    // exception first deletes what was made up to then.
    GLuint Link(const char* vertexSource, const char* fragmentSource)
    {
        GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource);
        GLuint fragment = 0;
        try
        {
            fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
        }
        catch (...)
        {
            // The vertex shader already exists when the fragment shader fails, and Compile frees
            // just its own, so it has to be released here before the error goes on.
            gl.DeleteShader(vertex);
            throw;
        }
        GLuint linked = gl.CreateProgram();
        gl.AttachShader(linked, vertex);
        gl.AttachShader(linked, fragment);
        gl.LinkProgram(linked);
        // Deleting a shader that is still attached merely marks it: OpenGL frees it together with
        // the program. After this the program is the one thing left to look after, on success and
        // on failure.
        gl.DeleteShader(vertex);
        gl.DeleteShader(fragment);
        GLint ok = GL_FALSE;
        gl.GetProgramiv(linked, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE)
        {
            char log[2048] = {};
            gl.GetProgramInfoLog(linked, sizeof(log), nullptr, log);
            gl.DeleteProgram(linked);
            throw std::runtime_error(std::string("OpenGL shaders do not link: ") + log);
        }
        return linked;
    }

    // Makes the programs and the fixed buffers, once, after the functions are loaded. The UI's
    // vertex layout is recorded here a single time, whereas mesh layouts are recorded as each mesh
    // is built.
    void BuildProgram()
    {
        program = LinkScene(false);
        doubleSidedProgram = LinkScene(true);
        uiProgram = Link(UI_VERTEX_SHADER, UI_FRAGMENT_SHADER);
        uiProjection = gl.GetUniformLocation(uiProgram, "u_projection");
        uiTexture = gl.GetUniformLocation(uiProgram, "u_texture");
        gl.GenVertexArrays(1, &uiVertexArray);
        gl.GenBuffers(1, &uiVertexBuffer);
        gl.BindVertexArray(uiVertexArray);
        // VertexAttribPointer stores the buffer bound at that moment in the vertex array. Both
        // must be bound before the pointers below are set; afterwards DrawUi needs to bind the
        // vertex array alone, even though the buffer's contents change each frame.
        gl.BindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<const void*>(offsetof(UIVertex, position)));
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<const void*>(offsetof(UIVertex, uv)));
        gl.EnableVertexAttribArray(2);
        gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<const void*>(offsetof(UIVertex, color)));
        gl.BindVertexArray(0);
        gl.GenBuffers(1, &instanceBuffer);
    }

    SceneProgram LinkScene(bool doubleSided)
    {
        SceneProgram linked;
        linked.id = Link(SceneShader(VERTEX_SHADER, doubleSided).c_str(), SceneShader(FRAGMENT_SHADER, doubleSided).c_str());
        linked.viewProjection = gl.GetUniformLocation(linked.id, "u_viewProjection");
        linked.towardsLight = gl.GetUniformLocation(linked.id, "u_towardsLight");
        linked.lightColor = gl.GetUniformLocation(linked.id, "u_lightColor");
        linked.ambient = gl.GetUniformLocation(linked.id, "u_ambient");
        return linked;
    }

    // Takes an entry for an empty shape as well, because OpenGL ignores the name 0 when deleting.
    // The names are left in the struct, so the entry must be dropped afterwards and not drawn
    // again.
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
        // The key holds the shape's numbers, so objects with equal shapes share one set of
        // buffers. The answered pointer stays good while other meshes are added, since map nodes
        // don't move, and ends when Evict drops the entry.
        const Mesh::Key key = Mesh::KeyOf(shape);
        for (float value : key)
        {
            // NaN compares false with everything, which would break the ordering the map relies
            // on. Such a shape, and one with an infinite value, is treated like a shape without
            // triangles and never gets into the cache.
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
            gpu.bounds = SceneDrawList::BoundsOf(mesh).value_or(SceneDrawList::Bounds{});
            if (!mesh.Empty())
            {
                gl.GenVertexArrays(1, &gpu.vertexArray);
                gl.GenBuffers(1, &gpu.vertexBuffer);
                gl.GenBuffers(1, &gpu.indexBuffer);
                gl.BindVertexArray(gpu.vertexArray);
                gl.BindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
                gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Vertices().size() * sizeof(MeshVertex)),
                              mesh.Vertices().data(), GL_STATIC_DRAW);
                // The index buffer binding belongs to the bound vertex array. It is made while
                // that array is bound and isn't undone, because unbinding it before the array
                // would leave the draw call without indices.
                gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
                gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Indices().size() * sizeof(uint32_t)),
                              mesh.Indices().data(), GL_STATIC_DRAW);
                gl.EnableVertexAttribArray(0);
                gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                       reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
                gl.EnableVertexAttribArray(1);
                gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                       reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
                // One instance per drawn object, from the stream of the camera pass.
                for (GLuint location = INSTANCE_LOCATION; location < INSTANCE_LOCATION + INSTANCE_LOCATIONS; ++location)
                {
                    gl.EnableVertexAttribArray(location);
                    // A divisor of 1 moves these attributes on once per instance and not once per
                    // vertex. Each column of a matrix is a location of its own, so each needs the
                    // setting.
                    gl.VertexAttribDivisor(location, 1);
                }
                PointInstances(0);
                gl.BindVertexArray(0);
                gl.BindBuffer(GL_ARRAY_BUFFER, 0);
            }
            found = meshes.emplace(key, gpu).first;
        }
        // Stamped on every lookup, both when the scene list asks for bounds and when a batch is
        // drawn. A mesh whose bounds are still asked for thus stays cached even if it isn't drawn.
        found->second.lastUsedFrame = frame;
        return found->second.indexCount > 0 ? &found->second : nullptr;
    }

    // A framebuffer of the size and depth precision of a target texture; 0 when the driver
    // cannot make one.
    GLuint TargetFor(int width, int height, int depthBits)
    {
        // The depth bits are part of the key because they decide the storage: 0 gives no depth, 16
        // and 24 their own formats, and any other positive number 32 bit float. A new target
        // leaves framebuffer 0 bound, so the caller has to bind the answer itself.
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
                // An incomplete target isn't stored, so 0 is answered and a later call with the
                // same size tries again. The depth storage is freed along with the rest if it was
                // made.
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

    // Points the bound vertex array's instance attributes at the instances from `first` on.
    void PointInstances(size_t first)
    {
        // The binding comes first because each pointer below takes the buffer bound at that
        // moment. The vertex array to change must already be bound by the caller.
        gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // In this GL version an instanced draw starts at instance 0, so the starting instance is
        // expressed as a byte offset. For a batch whose first instance is 5, each attribute begins
        // five whole instances into the buffer and the draw then counts from there.
        const auto at = [&](size_t offset) { return reinterpret_cast<const void*>(first * sizeof(MeshInstance) + offset); };
        const GLsizei stride = sizeof(MeshInstance);
        for (GLuint column = 0; column < 4; ++column)
        {
            gl.VertexAttribPointer(INSTANCE_LOCATION + column, 4, GL_FLOAT, GL_FALSE, stride,
                                   at(offsetof(MeshInstance, model) + column * sizeof(glm::vec4)));
        }
        for (GLuint column = 0; column < 3; ++column)
        {
            gl.VertexAttribPointer(INSTANCE_LOCATION + 4 + column, 3, GL_FLOAT, GL_FALSE, stride,
                                   at(offsetof(MeshInstance, normalMatrix) + column * sizeof(glm::vec3)));
        }
        gl.VertexAttribPointer(INSTANCE_LOCATION + 7, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, color)));
        gl.VertexAttribPointer(INSTANCE_LOCATION + 8, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, topColor)));
    }

    // viewMirrors: the view turns the world's handedness (the camera's view does: the scene is
    // seen with +X to the right, +Y up and +Z ahead), which turns every winding on screen.
    void Draw(const MeshBatch& batch, bool viewMirrors)
    {
        // Normally a cache hit, as the scene list asked for the same shape while it was built in
        // this pass. The lookup gives the index count and the side setting that the batch itself
        // doesn't carry.
        const GpuMesh* mesh = MeshFor(batch.shape);
        if (mesh == nullptr)
        {
            return;
        }
        // A mirrored object and a mirroring view each reverse the winding on screen, and two
        // reversals cancel. With a mirroring view, a plain object has clockwise front faces and a
        // mirrored one counterclockwise. Double sided meshes need this too: nothing is culled, but
        // the shader picks the outer or inner light by gl_FrontFacing.
        gl.FrontFace(batch.mirrored != viewMirrors ? GL_CW : GL_CCW);
        if (mesh->doubleSided)
        {
            gl.Disable(GL_CULL_FACE);
        }
        else
        {
            gl.Enable(GL_CULL_FACE);
        }
        const GLuint wanted = mesh->doubleSided ? doubleSidedProgram.id : program.id;
        if (wanted != usedProgram)
        {
            usedProgram = wanted;
            gl.UseProgram(wanted);
        }
        gl.BindVertexArray(mesh->vertexArray);
        // The pointers are part of the mesh's vertex array and still hold the start of the last
        // batch drawn with it. They must be set anew for each batch, after the array is bound.
        PointInstances(batch.first);
        gl.DrawElementsInstanced(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(batch.count));
        ++drawCalls;
    }

    // Draws what one camera sees into the framebuffer bound by the caller, which also has cleared
    // it and set the viewport. The scene list is rebuilt for each pass, since its order and
    // contents depend on the view.
    void DrawScene(const Camera& camera, bool depthTest)
    {
        const glm::mat4 view = camera.WorldToCameraMatrix();
        const glm::mat4 viewProjection = camera.ProjectionMatrix() * view;
        // A negative determinant of the rotation part means the view swaps left and right
        // handedness.
        const bool viewMirrors = glm::determinant(glm::mat3(view)) < 0.0f;
        const Lighting& lighting = Renderer::GetLighting();
        const float length = glm::length(lighting.direction);
        // The lighting direction is the way the light travels, so the shader gets its reverse, at
        // unit length. A zero direction can't be normalised and counts as light from straight
        // above.
        const glm::vec3 towardsLight = length > 0.0f ? -lighting.direction / length : glm::vec3(0.0f, 1.0f, 0.0f);

        // The callback may build meshes, which changes the array buffer binding. The list is
        // therefore finished first and the instance buffer bound afterwards for the upload. A null
        // mesh answers no bounds.
        sceneList.Build(view, camera.ProjectionMatrix(), depthTest,
                        [this](const MeshShape& shape, const Mesh::Key&) -> std::optional<SceneDrawList::Bounds> {
                            const GpuMesh* mesh = MeshFor(shape);
                            return mesh != nullptr ? std::optional(mesh->bounds) : std::nullopt;
                        });
        const std::vector<MeshInstance>& instances = sceneList.Instances();
        if (!instances.empty())
        {
            gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            // The whole pass goes up in one upload, and each batch then reads its own range of it.
            // Replacing the storage lets the driver keep the old contents for draws still waiting,
            // such as those of the camera before.
            gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(MeshInstance)),
                          instances.data(), GL_STREAM_DRAW);
        }

        // Uniform values belong to a program, so both need them, and each must be in use while its
        // values are set. The single sided program comes last on purpose: it stays in use, which
        // is what usedProgram records next.
        for (const SceneProgram* scene : {&doubleSidedProgram, &program})
        {
            gl.UseProgram(scene->id);
            gl.UniformMatrix4fv(scene->viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
            gl.Uniform3fv(scene->towardsLight, 1, glm::value_ptr(towardsLight));
            gl.Uniform3fv(scene->lightColor, 1, glm::value_ptr(lighting.color));
            gl.Uniform3fv(scene->ambient, 1, glm::value_ptr(lighting.ambient));
        }
        usedProgram = program.id;
        if (depthTest)
        {
            gl.Enable(GL_DEPTH_TEST);
            // Equal depth passes, so of two surfaces at the very same depth the one drawn later
            // shows.
            gl.DepthFunc(GL_LEQUAL);
        }
        else
        {
            gl.Disable(GL_DEPTH_TEST);
        }
        gl.Disable(GL_BLEND);
        gl.DepthMask(GL_TRUE);

        bool blending = false;
        for (const MeshBatch& batch : sceneList.Batches())
        {
            if (batch.blended && !blending)
            {
                // The transparent batches come last, farthest first.
                blending = true;
                gl.Enable(GL_BLEND);
                gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                // Transparent surfaces are still tested against the solid ones but don't write
                // depth, so one of them can't hide another drawn after it. The switch happens
                // once, which relies on no solid batch following a blended one.
                gl.DepthMask(GL_FALSE);
            }
            Draw(batch, viewMirrors);
        }
        if (blending)
        {
            // Depth writing has to come back on here, because clearing the depth buffer obeys the
            // mask as well.
            gl.DepthMask(GL_TRUE);
            gl.Disable(GL_BLEND);
        }
        gl.BindVertexArray(0);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.UseProgram(0);
    }

    // The driver's copy of a UI texture, uploaded again when its pixels were applied anew.
    GLuint TextureFor(const std::shared_ptr<Texture2D>& texture)
    {
        // A texture seen for the first time gets a blank entry with id 0, which the steps below
        // fill. The texture is left bound on return, and DrawUi relies on that instead of using
        // the answered id.
        GpuTexture& gpu = uiTextures[texture.get()];
        if (gpu.id != 0 && gpu.source.lock() != texture)
        {
            // Another texture now lives at a freed one's address.
            gl.DeleteTextures(1, &gpu.id);
            gpu = GpuTexture{};
        }
        if (gpu.id == 0)
        {
            gl.GenTextures(1, &gpu.id);
            gl.BindTexture(GL_TEXTURE_2D, gpu.id);
            // The default minifying filter expects mipmaps. As just level 0 is uploaded, the
            // texture would count as incomplete and could not be sampled without this setting.
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gpu.source = texture;
        }
        gl.BindTexture(GL_TEXTURE_2D, gpu.id);
        // Uploading is tied to the applied revision, so an unchanged texture costs a bind and a
        // comparison. Storage is specified anew each time, which also covers a changed size.
        if (gpu.revision != texture->AppliedRevision())
        {
            // Rows go up bottom first, so a texture coordinate of 0 is the bottom row.
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          texture->Pixels().data());
            gpu.revision = texture->AppliedRevision();
        }
        gpu.lastUsedFrame = frame;
        return gpu.id;
    }

    // Lays the UI out and collects what it draws this frame, with every vertex sent at once.
    void PrepareUi()
    {
        uiList.Clear();
        Canvas::UpdateAll();
        Canvas::BuildDrawList(uiList);
        // The batches are kept until the next layout, as several DrawUi calls go through them, one
        // per camera and one for the screen. Their vertex ranges refer to the buffer filled below,
        // so the two must be renewed together.
        uiBatches = uiList.Batches();
        if (!uiList.Vertices().empty())
        {
            gl.BindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer);
            gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiList.Vertices().size() * sizeof(UIVertex)),
                          uiList.Vertices().data(), GL_STREAM_DRAW);
            gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }

    // Draws the batches of one camera's canvases (null: the screen canvases) blended, in order.
    void DrawUi(const Camera* camera, const glm::mat4& projection, int width, int height)
    {
        bool begun = false;
        for (const UIDrawList::Batch& batch : uiBatches)
        {
            if (batch.camera != camera)
            {
                // The batches of all canvases are in one list, so each call picks out its own and
                // keeps their order, which decides what overlaps what.
                continue;
            }
            // The GL state is set up at the first matching batch, so a camera without canvases
            // changes nothing. Culling is switched off because UI triangles may face either way;
            // Draw sets it again for each scene batch.
            if (!begun)
            {
                begun = true;
                gl.UseProgram(uiProgram);
                gl.UniformMatrix4fv(uiProjection, 1, GL_FALSE, glm::value_ptr(projection));
                gl.Uniform1i(uiTexture, 0);
                gl.ActiveTexture(GL_TEXTURE0);
                gl.BindVertexArray(uiVertexArray);
                gl.Disable(GL_CULL_FACE);
                gl.Enable(GL_BLEND);
                gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                gl.DepthMask(GL_FALSE);
                if (camera != nullptr)
                {
                    // Scene objects nearer than the canvas's plane show in front of it.
                    gl.Enable(GL_DEPTH_TEST);
                    // Reuses the depth left by this camera's scene pass. On a target without a
                    // depth buffer the test passes everywhere, so the canvas covers the scene.
                    gl.DepthFunc(GL_LEQUAL);
                }
                else
                {
                    gl.Disable(GL_DEPTH_TEST);
                }
            }
            if (batch.texture)
            {
                // Binds the texture to unit 0, which the sampler was pointed at above. A batch
                // without one leaves the last texture bound and depends on its negative uv to
                // leave it unread.
                TextureFor(batch.texture);
            }
            if (batch.clipped)
            {
                const UIRect clip = batch.clip.Intersect(UIRect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
                // Rounded outwards so that partly covered pixels are kept: a clip from x 10.4 to
                // 20.2 becomes 10 to 21, a width of 11. The corner counts from the bottom left, as
                // the scissor box does.
                const int x0 = static_cast<int>(std::floor(clip.x));
                const int y0 = static_cast<int>(std::floor(clip.y));
                const int x1 = static_cast<int>(std::ceil(clip.XMax()));
                const int y1 = static_cast<int>(std::ceil(clip.YMax()));
                gl.Enable(GL_SCISSOR_TEST);
                // A negative width or height is an error in OpenGL and would leave the former box
                // in force. Held at 0, an empty clip lets nothing through.
                gl.Scissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
            }
            gl.DrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.firstVertex), static_cast<GLsizei>(batch.vertexCount));
            ++drawCalls;
            if (batch.clipped)
            {
                // Switched off after each clipped batch, since the scissor box would also limit
                // the next batch and the next clear.
                gl.Disable(GL_SCISSOR_TEST);
            }
        }
        if (begun)
        {
            gl.DepthMask(GL_TRUE);
            gl.Disable(GL_BLEND);
            gl.BindVertexArray(0);
            gl.BindTexture(GL_TEXTURE_2D, 0);
            gl.UseProgram(0);
        }
    }

    // Drops the buffers nothing drew for a while.
    void Evict()
    {
        for (auto it = uiTextures.begin(); it != uiTextures.end();)
        {
            // A dead texture's copy goes at once, a living one's after it has been idle. With the
            // limit of 600, something last used in frame 100 is kept through frame 700 and freed
            // in frame 701. The same count holds for meshes and targets below.
            if (it->second.source.expired() || frame - it->second.lastUsedFrame > MESH_IDLE_FRAMES)
            {
                gl.DeleteTextures(1, &it->second.id);
                // Erasing answers the next entry, which is why the loop steps forward by itself
                // only when nothing was erased.
                it = uiTextures.erase(it);
            }
            else
            {
                ++it;
            }
        }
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

// Loads the functions, builds the programs and sets the state that stays fixed. A null loader, a
// function that can't be found or a shader failure ends in std::runtime_error, whereas an error
// flag raised during the setup is merely logged.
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
    // Rows are packed without padding, which matches the width * height * 4 byte buffers used for
    // reading and uploading.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Which side is culled never changes after this; Draw changes which winding counts as the
    // front.
    gl.CullFace(GL_BACK);
    const GLenum error = gl.GetError();
    if (error != GL_NO_ERROR)
    {
        Log::Warning("OpenGL reported error " + std::to_string(error) + " while the renderer started");
    }
}

// Frees the GL objects the caches and State still hold, so the context they were made in has to be
// current here.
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
    for (auto& [key, texture] : state.uiTextures)
    {
        state.gl.DeleteTextures(1, &texture.id);
    }
    // The UI's vertex buffer and vertex array are made one right after the other, so one check
    // stands for both.
    if (state.uiVertexBuffer != 0)
    {
        state.gl.DeleteBuffers(1, &state.uiVertexBuffer);
        state.gl.DeleteVertexArrays(1, &state.uiVertexArray);
    }
    if (state.uiProgram != 0)
    {
        state.gl.DeleteProgram(state.uiProgram);
    }
    for (const SceneProgram* scene : {&state.program, &state.doubleSidedProgram})
    {
        if (scene->id != 0)
        {
            state.gl.DeleteProgram(scene->id);
        }
    }
    if (state.instanceBuffer != 0)
    {
        state.gl.DeleteBuffers(1, &state.instanceBuffer);
    }
}

// Draws one camera to its target texture or to the screen. It serves both the frame loop and a
// camera rendered on its own, which differ in who lays out the UI.
void GlRenderer::Render(Camera& camera)
{
    State& state = *m_state;
    GlApi& gl = state.gl;
    const std::shared_ptr<RenderTexture>& target = camera.TargetTexture();
    // A target that hasn't been created counts as none, and the camera draws to the screen.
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
            // Without a framebuffer there is nothing to draw into, so the target is filled with
            // the background colour and keeps no old picture. The camera's canvases are left out
            // as well.
            target->Clear(Color32::FromColor(camera.BackgroundColor()));
            return;
        }
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.Viewport(0, 0, width, height);
    const glm::vec4& background = camera.BackgroundColor();
    // The clear below leaves the depth buffer untouched while depth writing is off, so the mask is
    // set first.
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(background.r, background.g, background.b, background.a);
    gl.ClearDepth(1.0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The screen is drawn with depth testing, a target just when it has depth bits. The scene list
    // gets the same flag when it is built.
    state.DrawScene(camera, !offscreen || target->DepthBits() > 0);
    if (!state.inFramePass)
    {
        // Outside a frame no layout was made for this picture, so it is done now. The framebuffer
        // and viewport are set again afterwards, so the canvases land in this camera's picture
        // whatever the layout step left bound.
        state.PrepareUi();
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, width, height);
    }
    // The camera's own canvases, through its view.
    state.DrawUi(&camera, camera.ProjectionMatrix() * camera.WorldToCameraMatrix(), width, height);

    // The framebuffer is shared with other targets of the same size, so the picture is copied into
    // this texture before anyone else can draw over it. ReadPixels waits until the GPU has drawn
    // everything, which makes an offscreen camera costly. Row 0 is the bottom row.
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

// Draws a whole frame into the back buffer; swapping the buffers is left to the caller. The UI is
// laid out once before the cameras, so they and the screen canvases share one vertex upload.
void GlRenderer::RenderFrame()
{
    State& state = *m_state;
    GlApi& gl = state.gl;
    // Raised before any lookup, so that everything used from here on carries this frame's stamp
    // when Evict compares them at the end.
    ++state.frame;
    state.drawCalls = 0;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, Input::ScreenWidth(), Input::ScreenHeight());
    gl.DepthMask(GL_TRUE);
    // The whole screen is cleared to black first, so the parts no camera draws to don't show an
    // older frame.
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.ClearDepth(1.0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    state.PrepareUi();
    // Tells Render that the batches and vertices are ready. Without it each camera would lay out
    // the UI again.
    state.inFramePass = true;
    Renderer::RenderFrame();
    state.inFramePass = false;
    // The screen canvases, over every camera, in screen pixels.
    const int width = Input::ScreenWidth();
    const int height = Input::ScreenHeight();
    // Bound again because the cameras may have drawn elsewhere. The projection maps one unit to
    // one pixel with the origin at the bottom left, so at a width of 800 an x of 400 is the
    // middle.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, width, height);
    state.DrawUi(nullptr, glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f), width, height);
    state.lastFrameDrawCalls = state.drawCalls;
    // Comes after the last draw, when no mesh pointer or batch of this frame is needed any more.
    state.Evict();
    if (state.overlay)
    {
        // Runs last, above everything else, with the screen's framebuffer still bound. Its own
        // draws aren't part of the published count.
        state.overlay(width, height);
    }
}

// Replaces the former callback. An empty function turns the overlay off, since RenderFrame tests
// it before the call.
void GlRenderer::SetOverlay(std::function<void(int width, int height)> overlay)
{
    m_state->overlay = std::move(overlay);
}

// Copies the back buffer into a new texture, or answers null when the screen is empty or larger
// than a texture may be. It has to run after drawing and before the buffers are swapped, because a
// swap leaves the back buffer's contents undefined.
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
            // Alpha is set to opaque, as blending leaves values in the back buffer that say
            // nothing about how the screen looks.
            image->SetPixel(x, y, Color32{p[0], p[1], p[2], 255});
        }
    }
    image->Apply();
    return image;
}

// Blocks until the driver has carried out every command given so far.
void GlRenderer::Finish()
{
    m_state->gl.Finish();
}

// Gives the driver's renderer and version texts, with "?" in place of one the context doesn't
// answer.
std::string GlRenderer::Description() const
{
    const GlApi& gl = m_state->gl;
    const auto text = [&](GLenum name) {
        const GLubyte* value = gl.GetString(name);
        return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string("?");
    };
    return text(GL_RENDERER) + ", OpenGL " + text(GL_VERSION);
}

// Counts the shapes without triangles too, because they have entries of their own. The number
// falls when RenderFrame drops idle meshes.
size_t GlRenderer::CachedMeshCount() const
{
    return m_state->meshes.size();
}

// Scene and UI draws of the last finished frame, one per batch and not per object, so a thousand
// instances in one batch count as 1. It is 0 before the first frame.
int GlRenderer::LastFrameDrawCalls() const
{
    return m_state->lastFrameDrawCalls;
}

} // namespace Platform
