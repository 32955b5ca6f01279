#pragma once
// Draws the scene with OpenGL ES 3.0 (or desktop GL 3.3 core) from Camera::main as a frame
// service. Meshes are uploaded once per Mesh::Version(); buffers of meshes no live holder shows
// any more are freed. Opaque sub-meshes first, then see-through ones (material index 1 and up)
// far to near with alpha test and blending; faces shaded from their normals, fog toward the
// camera's background colour (the sky's colour at the horizon), and up to four point lights.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Runtime.h"
#include "platform/render/DrawList.h"

namespace kv {

struct RenderStats {
    int drawCalls = 0;
    int drawnRenderers = 0;
    int culledRenderers = 0;
    int uploads = 0;            // meshes uploaded this frame
    double uploadSeconds = 0;   // spent uploading this frame
    double renderSeconds = 0;   // CPU time of Render(), uploads included
    std::size_t gpuMeshes = 0;  // meshes with buffers after this frame
};

class GlRenderer final : public FrameService {
public:
    // shaderVersion: the first line of every shader ("#version 300 es" or "#version 330 core").
    explicit GlRenderer(std::string shaderVersion);
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;
    ~GlRenderer() override;

    // Compiles the shaders; false with the reason when the driver refuses them.
    bool Init(std::string& error);
    void Render() override;

    float fogStart = 0.6f;  // fraction of the far clip plane where fog begins
    glm::vec3 sunDirection = glm::normalize(glm::vec3(0.35f, 1.0f, 0.25f));

    const RenderStats& LastFrame() const { return last_; }
    // The GL texture of a registered texture, uploaded when needed (0 when unknown).
    unsigned TextureHandle(const std::string& name);
    // Totals since start-up.
    std::int64_t totalUploads = 0;
    double totalUploadSeconds = 0;
    double worstUploadSeconds = 0;
    std::int64_t geometryUploads = 0;  // of meshes with vertices
    double geometryUploadSeconds = 0;

private:
    void WarmUp();
    struct GpuMesh;
    struct GpuTexture {
        unsigned id = 0;
        std::uint64_t version = 0;
    };
    GpuMesh& Upload(const std::shared_ptr<Mesh>& mesh);
    unsigned Texture(const std::string& name);
    void Draw(const DrawItem& item, const glm::mat4& viewProj, bool seeThrough);
    void FreeUnused();
    unsigned Link(const char* vertex, const char* fragment, std::string& error) const;

    std::string version_;
    unsigned program_ = 0;
    unsigned whiteTexture_ = 0;
    unsigned skyProgram_ = 0, skyVao_ = 0;
    int skyInverse_ = -1, skyHorizon_ = -1;
    std::unordered_map<const Mesh*, std::unique_ptr<GpuMesh>> meshes_;
    std::vector<float> stagingVertices_;  // reused by every upload
    std::vector<std::uint32_t> stagingIndices_;
    std::unordered_map<std::string, GpuTexture> textures_;
    DrawList list_;
    RenderStats last_;
    std::uint64_t frame_ = 0;
    struct Uniforms {
        int mvp, model, color, tex, alphaCut, eye, fogColor, fogRange, sun, lightCount, lightPos, lightColor;
    } u_{};
};

}  // namespace kv
