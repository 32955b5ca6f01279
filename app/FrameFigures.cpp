/*
 * Gathers frame durations while a run is drawn and prints them as statistics on request. DrawUi
 * does the cheap work once a frame: a counter, maxima, a full list and two rings of 100 slots.
 * Print does the averaging and sorting and changes none of that state. Both read the renderer's
 * counters through a reference, so the renderer must outlive this object.
 */
#include "app/FrameFigures.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/Camera.h"
#include "platform/Time.h"
#include "platform/render/GlRenderer.h"
#include "platform/ui/ImGuiLayer.h"

namespace kv {

void FrameFigures::DrawUi() {
    const double ms = Time::realFrameTime * 1000;
    ++frames_;
    // frames_ is already incremented here, so frames 1 and 2 fill slots 0 and 1; a later frame
    // would write past the array.
    if (frames_ <= 2) firstMs_[frames_ - 1] = ms;
    // The first frames build the scene and compile shaders; they are not streaming frames.
    if (frames_ > 2) all_.push_back(ms);
    if (frames_ > 2 && ms > worstMs_) worstMs_ = ms, worstFrame_ = frames_;
    if (frames_ > 2 && renderer_.LastFrame().uploads > 0) {
        worstStreamingMs_ = std::max(worstStreamingMs_, ms);
        lastStreamingFrame_ = frames_;
    }
    // A slot is reused after 100 frames: frame 250 overwrites frame 150 in slot 50.
    recent_[static_cast<std::size_t>(frames_ % kRecent)] = ms;
    renderMs_[static_cast<std::size_t>(frames_ % kRecent)] = renderer_.LastFrame().renderSeconds * 1000;
}

void FrameFigures::Print() const {
    const RenderStats& s = renderer_.LastFrame();
    const std::int64_t n = std::min<std::int64_t>(frames_, kRecent);
    double sum = 0, render = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        sum += recent_[static_cast<std::size_t>(i)];
        render += renderMs_[static_cast<std::size_t>(i)];
    }
    // The guard avoids 0/0 when no frame was drawn. The fps figure comes from this mean time: 20
    // ms prints as 50 fps.
    const double avg = n ? sum / static_cast<double>(n) : 0;
    // Seconds become microseconds per upload: 0.002 s over 4 uploads gives 500 us.
    const double perUpload = renderer_.geometryUploads ? renderer_.geometryUploadSeconds * 1e6 /
                                                             static_cast<double>(renderer_.geometryUploads)
                                                       : 0.0;
    std::printf("View: %lld frames at %dx%d (first two %.0f and %.0f ms); last %lld frames: %.1f fps "
                "(%.2f ms, render %.2f ms); worst frame %.1f ms (frame %lld), %.1f ms while meshes "
                "streamed in (until frame %lld); draw calls %d, renderers %d drawn, %d culled, "
                "%zu meshes on the GPU; %lld mesh uploads (%lld with geometry, %.0f us average), "
                "%.0f us worst\n",
                static_cast<long long>(frames_), Screen::width, Screen::height, firstMs_[0],
                firstMs_[1], static_cast<long long>(n), avg > 0 ? 1000 / avg : 0.0, avg,
                n ? render / static_cast<double>(n) : 0, worstMs_, static_cast<long long>(worstFrame_),
                worstStreamingMs_, static_cast<long long>(lastStreamingFrame_), s.drawCalls,
                s.drawnRenderers, s.culledRenderers, s.gpuMeshes,
                static_cast<long long>(renderer_.totalUploads),
                static_cast<long long>(renderer_.geometryUploads), perUpload,
                renderer_.worstUploadSeconds * 1e6);
    if (!all_.empty()) {
        // Sorting a copy keeps all_ in frame order. Integer division keeps both indexes in range:
        // 200 frames read slots 100 and 198, a single frame reads slot 0 twice.
        std::vector<double> sorted = all_;
        std::sort(sorted.begin(), sorted.end());
        std::printf("Frames after the first two: median %.2f ms, 99th percentile %.2f ms\n", sorted[sorted.size() / 2],
                    sorted[sorted.size() * 99 / 100]);
    }
    if (ui) {
        std::string sizes;
        for (int px : ui->Sizes().BuiltSizes()) sizes += (sizes.empty() ? "" : " ") + std::to_string(px);
        std::printf("Text: %d font atlas builds, the last %.1f ms, %dx%d texels for %s px\n", ui->AtlasBuilds(),
                    ui->LastAtlasMs(), ui->AtlasTexture().first, ui->AtlasTexture().second, sizes.c_str());
    }
}

}  // namespace kv
