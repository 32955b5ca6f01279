/*
 * Draws the scene with OpenGL ES. Init links the scene and sky programs and must succeed before
 * Render runs. Each Render builds the draw list, uploads new or changed meshes, draws the sky,
 * then opaque items, then see-through ones, and finally frees the buffers of meshes the frame
 * didn't use. Upload, Draw and FreeUnused share meshes_, keyed by mesh address, with frame_ as the
 * mark of use. The GL context has to be current for all of this, the destructor included.
 */
#include "platform/render/GlRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>

#include <glm/gtc/type_ptr.hpp>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/render/Light.h"
#include "platform/render/Textures.h"

namespace kv {
namespace {

// The fragment shader writes this number out in its light arrays and its loop, so both places have
// to change together.
constexpr int kMaxLights = 4;

// The attribute locations have to match SetVertexLayout. The normal goes through the model
// matrix's upper 3x3 part, which keeps its direction right under rotation and uniform scale; the
// fragment shader restores its length.
const char* kVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uMVP;
uniform mat4 uModel;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(uModel) * aNormal;
    vUV = aUV;
    gl_Position = uMVP * vec4(aPosition, 1.0);
}
)";

// A face looking along x gets shade 0.74 and a top 0.95, before the sun term. Light falls off with
// the square of the remaining range: at distance 5 of a range of 10, fall is 0.5 and the light
// counts a quarter. The 0.35 share reaches faces turned away from the light too. For the cell, a
// top face at y = 0.5 gives floor(0.5 - 0.5 + 0.5) = 0, the block centred on 0, and the hash then
// scales its brightness by 0.965 to 1.035.
const char* kFragmentShader = R"(
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform float uAlphaCut;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uSun;
uniform int uLightCount;
uniform vec4 uLightPos[4];    // xyz, range
uniform vec4 uLightColor[4];  // rgb × intensity
out vec4 fragColor;
void main() {
    vec4 albedo = texture(uTex, vUV) * uColor;
    if (albedo.a < uAlphaCut) discard;
    vec3 n = vNormal;
    // Meshes without normals get the face normal of the triangle.
    if (dot(n, n) < 1e-4) n = cross(dFdx(vWorld), dFdy(vWorld));
    n = normalize(n);
    // Faces by direction: tops brightest, sides in between, bottoms darkest; a sun on top.
    float shade = abs(n.x) * 0.74 + abs(n.z) * 0.6 + max(n.y, 0.0) * 0.95 + max(-n.y, 0.0) * 0.48;
    shade *= 0.88 + 0.12 * max(dot(n, uSun), 0.0);
    vec3 lit = vec3(shade);
    for (int i = 0; i < 4; ++i) {
        if (i >= uLightCount) break;
        vec3 toLight = uLightPos[i].xyz - vWorld;
        float d = length(toLight);
        float fall = clamp(1.0 - d / uLightPos[i].w, 0.0, 1.0);
        lit += uLightColor[i].rgb * fall * fall * (0.35 + 0.65 * max(dot(n, toLight / max(d, 1e-3)), 0.0));
    }
    // A faint brightness change from block to block keeps wide flat ground from looking printed.
    // Block centres lie on whole numbers and faces half a unit from them: half a normal back from
    // the face is the centre of the block the face belongs to, rounded to that whole number.
    vec3 cell = floor(vWorld - n * 0.5 + 0.5);
    float h = fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
    vec3 color = albedo.rgb * lit * (0.965 + 0.07 * h);
    float fog = smoothstep(uFogRange.x, uFogRange.y, distance(vWorld, uEye));
    fragColor = vec4(mix(color, uFogColor, fog), albedo.a);
}
)";

// The sky: a screen-filling triangle, the background colour at the horizon and below, deepening
// toward the zenith, so distant fog (the same colour) meets the sky without an edge.
const char* kSkyVertexShader = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel is taken back to world space on the near and the far plane; the difference of the two
// points is the view direction, whatever the eye's position. Directions at or below the horizon
// give a mix of 0, the plain horizon colour; dir.y = 0.375 gives one half, and from 0.75 up it is
// the full zenith colour.
const char* kSkyFragmentShader = R"(
precision highp float;
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    vec4 a = uInverseViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 zenith = uHorizon * vec3(0.62, 0.74, 0.92);
    fragColor = vec4(mix(uHorizon, zenith, smoothstep(0.0, 0.75, dir.y)), 1.0);
}
)";

// The interleaved vertex of the bound array buffer: position, normal, UV, 8 floats.
void SetVertexLayout() {
    // A vertex is 32 bytes, with the normal at byte 12 and the UV at byte 24. The calls store the
    // bound array buffer in the bound vertex array, so both must be bound before this runs.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
}

// Returns 0 and fills error on failure, with the shader object already deleted. A driver log
// longer than the buffer is cut off.
unsigned Compile(GLenum type, const std::string& source, std::string& error) {
    unsigned s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

double SecondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// The GL buffers of one mesh, with the source and version that tell whether they are still
// current. The destructor deletes the GL names, which is why copying is ruled out: two copies
// would delete the same names.
struct GlRenderer::GpuMesh {
    std::weak_ptr<Mesh> source;
    std::uint64_t version = 0;
    bool uploaded = false;
    std::uint64_t seen = 0;
    unsigned vao = 0, vbo = 0, ebo = 0;
    // The offset is in bytes because glDrawElements takes a byte position in the index buffer.
    std::vector<std::pair<std::size_t, int>> submeshes;  // byte offset, index count

    GpuMesh() = default;
    // Made with the first vertices: most meshes of a world (air, rock) never have any.
    void EnsureBuffers() {
        // The three names are made together, so vao alone tells whether they exist.
        if (vao) return;
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ebo);
    }
    ~GpuMesh() {
        if (!vao) return;
        glDeleteBuffers(1, &ebo);
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
    }
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;
};

GlRenderer::GlRenderer(std::string shaderVersion) : version_(std::move(shaderVersion)) {}

// The buffers, textures and programs are deleted here, while the context still has to be current.
// The checks for zero skip whatever an Init that failed or never ran didn't make.
GlRenderer::~GlRenderer() {
    meshes_.clear();
    for (auto& [name, t] : textures_) glDeleteTextures(1, &t.id);
    if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
    if (program_) glDeleteProgram(program_);
    if (skyProgram_) glDeleteProgram(skyProgram_);
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
}

// GLSL wants the version line before everything else, so it is put in front of the source here.
// Returns 0 with error set when either compile or the link fails, and leaves no shader object
// behind.
unsigned GlRenderer::Link(const char* vertex, const char* fragment, std::string& error) const {
    unsigned vs = Compile(GL_VERTEX_SHADER, version_ + "\n" + vertex, error);
    if (!vs) return 0;
    unsigned fs = Compile(GL_FRAGMENT_SHADER, version_ + "\n" + fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    unsigned program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader attached to a program is only marked for deletion and goes away with the program,
    // so both can be released whether or not the link worked.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// On failure the caller gets false and the message; a program already linked stays in its member
// until the destructor deletes it.
bool GlRenderer::Init(std::string& error) {
    program_ = Link(kVertexShader, kFragmentShader, error);
    if (!program_) return false;
    skyProgram_ = Link(kSkyVertexShader, kSkyFragmentShader, error);
    if (!skyProgram_) return false;
    // The sky triangle makes its corners from gl_VertexID and has no attributes, but it still gets
    // a vertex array of its own, so that drawing it doesn't depend on some mesh's attribute setup.
    glGenVertexArrays(1, &skyVao_);
    skyInverse_ = glGetUniformLocation(skyProgram_, "uInverseViewProj");
    skyHorizon_ = glGetUniformLocation(skyProgram_, "uHorizon");
    auto loc = [&](const char* n) { return glGetUniformLocation(program_, n); };
    // Filled by position, so this order must follow the declaration of u_'s fields. For the two
    // light arrays the location is that of the first element.
    u_ = {loc("uMVP"),      loc("uModel"),    loc("uColor"),      loc("uTex"),
          loc("uAlphaCut"), loc("uEye"),      loc("uFogColor"),   loc("uFogRange"),
          loc("uSun"),      loc("uLightCount"), loc("uLightPos"), loc("uLightColor")};

    // One white texel lets untextured materials use the same shader: multiplied by white, the
    // material's colour comes out unchanged.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter wants mip levels; with that default this single-level texture
    // would be incomplete and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Last, because it draws with both programs, their uniform locations and the white texture.
    WarmUp();
    return true;
}

// The states set here mirror the sky, opaque and see-through passes of Render. When a pass there
// changes its blending, culling or depth states, this has to change with it, or the new
// combination is first met during play.
void GlRenderer::WarmUp() {
    // Drivers finish compiling a program for each set of states it is first drawn with, which
    // would otherwise fall into the first frame of the world, with its first chunk work. One
    // small triangle per set the frame uses, then the picture is cleared again.
    const float triangle[] = {0, 0, 0.5f, 0, 0, 1, 0, 0, 0.01f, 0, 0.5f, 0, 0, 1, 1, 0, 0, 0.01f, 0.5f, 0, 0, 1, 0, 1};
    unsigned vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
    SetVertexLayout();
    // With identity matrices the triangle's positions are clip coordinates already, so no camera
    // is needed.
    const glm::mat4 identity(1);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram_);
    glUniformMatrix4fv(skyInverse_, 1, GL_FALSE, glm::value_ptr(identity));
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glUniform1i(u_.tex, 0);
    glUniformMatrix4fv(u_.mvp, 1, GL_FALSE, glm::value_ptr(identity));
    glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(identity));
    glUniform4f(u_.color, 1, 1, 1, 1);
    glUniform1i(u_.lightCount, 0);
    glBindVertexArray(vao);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glUniform1f(u_.alphaCut, 0.5f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUniform1f(u_.alphaCut, 0.1f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_BLEND);
    // Back to the same state that Render leaves behind.
    glDisable(GL_DEPTH_TEST);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
    glUseProgram(0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Waits for the GPU, so the work is over before Init returns and doesn't run on into the first
    // frame.
    glFinish();
}

// Gives the GL texture for a name, uploading it on first use and again whenever its version
// changes. An empty or unknown name gives the white texture, and the lookup comes before textures_
// is touched, so unknown names add no entries. The texture is bound here only when it is uploaded,
// so callers have to bind the result themselves.
unsigned GlRenderer::Texture(const std::string& name) {
    if (name.empty()) return whiteTexture_;
    const TextureImage* image = Textures::Find(name);
    if (!image) return whiteTexture_;
    GpuTexture& t = textures_[name];
    const std::uint64_t v = Textures::Version(name);
    if (t.id && t.version == v) return t.id;
    // A new version refills the same GL name, so handles given out earlier stay valid and show the
    // new picture.
    if (!t.id) glGenTextures(1, &t.id);
    t.version = v;
    glBindTexture(GL_TEXTURE_2D, t.id);
    // The image rows are tightly packed, with no padding at their ends.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image->rgba.data());
    // Pixel art: sharp texels up close, no mip levels that would bleed neighbouring tiles in.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Without clamping, a UV of exactly 1 would wrap round to the opposite edge of the picture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t.id;
}

// Unlike Texture, an unknown name gives 0 here, so the caller can tell a missing texture from a
// white one.
unsigned GlRenderer::TextureHandle(const std::string& name) {
    if (!Textures::Find(name)) return 0;
    return Texture(name);
}

// Brings the GPU copy of a mesh up to date and returns it. The slots own their GpuMesh through a
// pointer, so the reference holds while other meshes are added, until FreeUnused drops the entry.
GlRenderer::GpuMesh& GlRenderer::Upload(const std::shared_ptr<Mesh>& mesh) {
    std::unique_ptr<GpuMesh>& slot = meshes_[mesh.get()];
    if (!slot) slot = std::make_unique<GpuMesh>();
    GpuMesh& g = *slot;
    // Stamped before the early return below; otherwise an unchanged mesh would be freed at the end
    // of the frame and uploaded again in the next.
    g.seen = frame_;
    // The expired test covers a new mesh that got the address of a dead one: its version could
    // match by chance, but its source can't.
    if (g.uploaded && !g.source.expired() && g.version == mesh->Version()) return g;

    const auto started = std::chrono::steady_clock::now();
    g.source = mesh;
    g.version = mesh->Version();
    g.uploaded = true;
    const auto& pos = mesh->GetVertices();
    if (pos.empty()) {
        // Nothing to draw (chunks of air or rock have such meshes): no buffers to fill.
        g.submeshes.assign(static_cast<std::size_t>(std::max(mesh->SubMeshCount(), 0)), {0, 0});
        // Counted as an upload, but left out of the times and the geometry counters. If the mesh
        // had vertices before, its old buffers stay, and the zero index counts keep Draw away from
        // them.
        ++last_.uploads;
        ++totalUploads;
        return g;
    }
    const auto& normals = mesh->GetNormals();
    const auto& uvs = mesh->GetUVs();
    // The staging buffers live on from upload to upload: growing fresh ones for every mesh cost
    // more than filling them, most of it in first touches of new memory.
    std::vector<float>& interleaved = stagingVertices_;
    // Eight floats per vertex, in the order SetVertexLayout declares: position, normal, UV.
    interleaved.resize(pos.size() * 8);
    for (std::size_t i = 0; i < pos.size(); ++i) {
        float* v = &interleaved[i * 8];
        v[0] = pos[i].x, v[1] = pos[i].y, v[2] = pos[i].z;
        // Normals and UVs may be fewer than the vertices; the rest are zero. A zero normal makes
        // the fragment shader work out the face normal instead.
        if (i < normals.size())
            v[3] = normals[i].x, v[4] = normals[i].y, v[5] = normals[i].z;
        else
            v[3] = v[4] = v[5] = 0;
        if (i < uvs.size())
            v[6] = uvs[i].x, v[7] = uvs[i].y;
        else
            v[6] = v[7] = 0;
    }
    std::vector<std::uint32_t>& indices = stagingIndices_;
    // clear keeps the capacity, so the staging memory is reused.
    indices.clear();
    g.submeshes.clear();
    for (int s = 0; s < mesh->SubMeshCount(); ++s) {
        const auto& tris = mesh->GetTriangles(s);
        // All submeshes share one index buffer: if submesh 0 has 6 indices, submesh 1 starts at
        // byte 24. The offset must be read before the insert makes the buffer longer.
        g.submeshes.emplace_back(indices.size() * sizeof(std::uint32_t), static_cast<int>(tris.size()));
        indices.insert(indices.end(), tris.begin(), tris.end());
    }
    g.EnsureBuffers();
    // The vertex array comes first, because the index buffer binding below is stored in whichever
    // vertex array is bound.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    SetVertexLayout();
    // Unbound so that a later index buffer binding can't end up in this mesh's vertex array.
    glBindVertexArray(0);

    // Covers the interleaving and the GL calls on the CPU; the driver may finish the copy later.
    const double took = SecondsSince(started);
    ++last_.uploads;
    last_.uploadSeconds += took;
    ++totalUploads;
    totalUploadSeconds += took;
    worstUploadSeconds = std::max(worstUploadSeconds, took);
    if (!pos.empty()) {
        ++geometryUploads;
        geometryUploadSeconds += took;
    }
    return g;
}

// Draws one submesh. It relies on Render having made program_ current, chosen texture unit 0 and
// uploaded the mesh; an item whose mesh or submesh has no GPU copy is skipped without an error.
void GlRenderer::Draw(const DrawItem& item, const glm::mat4& viewProj, bool seeThrough) {
    auto it = meshes_.find(item.mesh);
    if (it == meshes_.end()) return;
    GpuMesh& g = *it->second;
    if (item.submesh >= static_cast<int>(g.submeshes.size())) return;
    auto [offset, count] = g.submeshes[static_cast<std::size_t>(item.submesh)];
    if (count == 0) return;
    const glm::vec4 color = item.material ? item.material->color : glm::vec4(1);
    // An item without a material uses the white texture and a white colour. Texture may upload at
    // this point, the first time a picture is drawn.
    glBindTexture(GL_TEXTURE_2D, Texture(item.material ? item.material->texture : std::string()));
    glUniformMatrix4fv(u_.mvp, 1, GL_FALSE, glm::value_ptr(viewProj * item.model));
    glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniform4fv(u_.color, 1, glm::value_ptr(color));
    // Opaque draws drop texels below half alpha. See-through draws keep them down to 0.1 so glass
    // can blend; fainter ones are discarded, so they don't write depth and hide what is drawn
    // after them.
    glUniform1f(u_.alphaCut, seeThrough ? 0.1f : 0.5f);
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(offset));
    ++last_.drawCalls;
}

// Upload stamps the meshes of the current frame, so this has to run after the uploads, and any
// entry with an older stamp goes. Erasing an entry deletes its GL buffers.
void GlRenderer::FreeUnused() {
    std::erase_if(meshes_, [&](const auto& entry) { return entry.second->seen != frame_; });
}

// Draws one frame. Without a main camera, or with a screen of zero height, it only clears the
// picture and leaves the GPU meshes as they are.
void GlRenderer::Render() {
    const auto started = std::chrono::steady_clock::now();
    ++frame_;
    last_ = RenderStats{};
    glViewport(0, 0, Screen::width, Screen::height);
    const Camera* camera = Camera::main;
    const glm::vec4 sky = camera ? camera->backgroundColor : glm::vec4(0, 0, 0, 1);
    glClearColor(sky.r, sky.g, sky.b, 1);
    // The depth mask applies to glClear as well: if an earlier pass had left it off, the old depth
    // values would survive the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const std::vector<SceneObject*> objects = DrawList::SceneObjects();
    // The height check also keeps the aspect ratio from dividing by zero.
    if (camera && Screen::height > 0) {
        const float aspect = static_cast<float>(Screen::width) / static_cast<float>(Screen::height);
        list_.Build(objects, *camera, aspect);
        // Uploads cover culled and disabled meshes too, so one that comes into view is already on
        // the GPU.
        for (const auto& m : list_.meshesInUse) Upload(m);
        last_.drawnRenderers = list_.drawnRenderers;
        last_.culledRenderers = list_.culledRenderers;

        const glm::mat4 viewProj = camera->ProjectionMatrix(aspect) * camera->ViewMatrix();
        const glm::vec3 eye = camera->transform().position();
        // With the depth test off no depth is written either, so everything drawn later covers the
        // sky.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glUseProgram(skyProgram_);
        glUniformMatrix4fv(skyInverse_, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
        glUniform3fv(skyHorizon_, 1, glm::value_ptr(glm::vec3(sky)));
        glBindVertexArray(skyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);

        glUseProgram(program_);
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(u_.tex, 0);
        glUniform3fv(u_.eye, 1, glm::value_ptr(eye));
        glUniform3fv(u_.fogColor, 1, glm::value_ptr(glm::vec3(sky)));
        // Fog is complete slightly before the far plane, at 98 for a far plane of 100, so geometry
        // has faded into the background colour before it is clipped.
        glUniform2f(u_.fogRange, camera->farClipPlane * fogStart, camera->farClipPlane * 0.98f);
        glUniform3fv(u_.sun, 1, glm::value_ptr(sunDirection));

        // The enabled lights nearest the camera.
        std::vector<std::pair<float, const Light*>> lights;
        for (SceneObject* o : objects)
            if (const Light* l = o->GetComponent<Light>(); l && l->enabled && o->activeInHierarchy())
                lights.emplace_back(glm::length(o->transform().position() - eye), l);
        // Sorted by distance alone, so that the cut to kMaxLights below keeps the nearest ones.
        std::sort(lights.begin(), lights.end(), [](auto& a, auto& b) { return a.first < b.first; });
        const int lightCount = std::min<int>(kMaxLights, static_cast<int>(lights.size()));
        glm::vec4 lightPos[kMaxLights]{}, lightColor[kMaxLights]{};
        for (int i = 0; i < lightCount; ++i) {
            const Light& l = *lights[static_cast<std::size_t>(i)].second;
            // The shader divides by the range in w, so it must not be zero.
            lightPos[i] = glm::vec4(l.transform().position(), std::max(l.range, 0.01f));
            lightColor[i] = glm::vec4(l.color * l.intensity, 1);
        }
        glUniform1i(u_.lightCount, lightCount);
        // The whole arrays are sent each time. Slots past lightCount are zero, and the shader
        // leaves its loop before it would read them.
        glUniform4fv(u_.lightPos, kMaxLights, glm::value_ptr(lightPos[0]));
        glUniform4fv(u_.lightColor, kMaxLights, glm::value_ptr(lightColor[0]));

        // The opaque pass fills the depth buffer first, so see-through surfaces behind solid ones
        // are rejected in the next pass.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Meshes wind their front faces clockwise seen from outside (the camera flips z).
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);
        for (const DrawItem& d : list_.opaque) Draw(d, viewProj, false);
        // See-through blocks: leaves and plants are cut out, glass blends over what lies behind.
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Already sorted far to near by the draw list, which the blending depends on. Depth writes
        // stay on in this pass.
        for (const DrawItem& d : list_.seeThrough) Draw(d, viewProj, true);
        // Puts these states back to GL's defaults for whatever draws next.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glFrontFace(GL_CCW);
        glBindVertexArray(0);
        glUseProgram(0);
        FreeUnused();
    }
    // Set outside the camera branch, so a frame without a camera reports them too. The time is CPU
    // time and doesn't wait for the GPU to finish.
    last_.gpuMeshes = meshes_.size();
    last_.renderSeconds = SecondsSince(started);
}

}  // namespace kv
