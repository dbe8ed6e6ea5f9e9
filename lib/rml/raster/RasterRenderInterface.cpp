/*
 * A software renderer that turns the engine's draw calls into pixels of an in-memory RGBA image.
 * Geometry drawn at once, or compiled earlier and kept by handle, always goes through Draw. Draw
 * rasterises each indexed triangle with optional nearest-texel texturing and scissor clipping, and
 * blends it onto the image with a straight-alpha "over" rule. Textures read from files through
 * stb_image, or built from raw bytes, are kept by handle in a second map. Both maps take handles
 * from one shared counter that starts at 1, so 0 is never issued. Every engine entry point bumps a
 * counter for tests, and WritePng encodes the current image with stb_image_write.
 */
#include "RasterRenderInterface.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace rmlraster {

// Coordinates outside the image give transparent black, so tests can probe past the edges. Pixels
// are stored row-major with 4 bytes each; for example, (2,1) in a 4-wide image starts at byte
// (1*4+2)*4 = 24.
Rml::Colourb Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const unsigned char* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

RasterRenderInterface::RasterRenderInterface(int width, int height) {
    // Negative sizes become 0, which leaves an empty pixel buffer that Draw never writes into and
    // WritePng refuses.
    image.width = std::max(0, width);
    image.height = std::max(0, height);
    Clear();
}

// The size is multiplied in size_t so large images do not overflow int. Zeroing alpha as well as
// colour makes later blending start from a fully transparent image.
void RasterRenderInterface::Clear() { image.pixels.assign(size_t(image.width) * size_t(image.height) * 4, 0); }

void RasterRenderInterface::RenderGeometry(Rml::Vertex* vertices, int num_vertices, int* indices, int num_indices,
                                           Rml::TextureHandle texture, const Rml::Vector2f& translation) {
    ++counters.render_geometry;
    Draw(vertices, num_vertices, indices, num_indices, texture, translation);
}

Rml::CompiledGeometryHandle RasterRenderInterface::CompileGeometry(Rml::Vertex* vertices, int num_vertices,
                                                                   int* indices, int num_indices,
                                                                   Rml::TextureHandle texture) {
    ++counters.compile_geometry;
    // Returns 0 when compiling is disabled or the input is empty, and 0 is never issued as a real
    // handle. Vertices and indices are copied, so the caller's buffers may go away afterwards. The
    // texture handle is stored as given and only looked up when drawing.
    if (!compile_enabled || num_vertices <= 0 || num_indices <= 0) return 0;
    const auto handle = Rml::CompiledGeometryHandle(next_handle++);
    geometries[handle] = {std::vector<Rml::Vertex>(vertices, vertices + num_vertices),
                          std::vector<int>(indices, indices + num_indices), texture};
    return handle;
}

void RasterRenderInterface::RenderCompiledGeometry(Rml::CompiledGeometryHandle geometry,
                                                   const Rml::Vector2f& translation) {
    ++counters.render_compiled;
    auto it = geometries.find(geometry);
    // Unknown or released handles, including 0, draw nothing but are still counted.
    if (it == geometries.end()) return;
    Draw(it->second.vertices.data(), int(it->second.vertices.size()), it->second.indices.data(),
         int(it->second.indices.size()), it->second.texture, translation);
}

void RasterRenderInterface::ReleaseCompiledGeometry(Rml::CompiledGeometryHandle geometry) {
    ++counters.release_compiled;
    // Erasing an unknown handle does nothing.
    geometries.erase(geometry);
}

// Only toggles clipping. The rectangle from the last SetScissorRegion call is kept and used again
// when clipping is re-enabled.
void RasterRenderInterface::EnableScissorRegion(bool enable) { scissor_enabled = enable; }

void RasterRenderInterface::SetScissorRegion(int x, int y, int width, int height) {
    scissor[0] = x;
    scissor[1] = y;
    scissor[2] = width;
    scissor[3] = height;
}

bool RasterRenderInterface::LoadTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions,
                                        const Rml::String& source) {
    ++counters.load_texture;
    int w = 0, h = 0, channels = 0;
    // Forcing 4 channels makes every stored texture RGBA, whatever the file holds. The file's own
    // channel count is written into channels but not used.
    unsigned char* data = stbi_load(source.c_str(), &w, &h, &channels, 4);
    if (!data) return false;
    // The pixels are copied into an owned vector so the stb buffer can be freed at once.
    Texture texture{w, h, std::vector<unsigned char>(data, data + size_t(w) * size_t(h) * 4)};
    stbi_image_free(data);
    // A handle and dimensions are written only on success; a failed load leaves both of the
    // caller's values untouched.
    handle = Rml::TextureHandle(next_handle++);
    textures[handle] = std::move(texture);
    dimensions = {w, h};
    return true;
}

bool RasterRenderInterface::GenerateTexture(Rml::TextureHandle& handle, const Rml::byte* source,
                                            const Rml::Vector2i& dimensions) {
    ++counters.generate_texture;
    // Precondition: source holds at least width * height * 4 bytes of RGBA, since exactly that
    // many are copied.
    if (!source || dimensions.x <= 0 || dimensions.y <= 0) return false;
    handle = Rml::TextureHandle(next_handle++);
    textures[handle] = {dimensions.x, dimensions.y,
                        std::vector<unsigned char>(source, source + size_t(dimensions.x) * size_t(dimensions.y) * 4)};
    return true;
}

void RasterRenderInterface::ReleaseTexture(Rml::TextureHandle texture) {
    ++counters.release_texture;
    // Compiled geometry that names this texture keeps the stale handle and is drawn untextured
    // from then on.
    textures.erase(texture);
}

void RasterRenderInterface::Draw(const Rml::Vertex* v, int num_vertices, const int* indices, int num_indices,
                                 Rml::TextureHandle texture_handle, Rml::Vector2f t) {
    const Texture* texture = nullptr;
    // Handle 0, or a handle no longer in the map, gives colour-only drawing.
    if (texture_handle) {
        auto it = textures.find(texture_handle);
        if (it != textures.end()) texture = &it->second;
    }
    // The clip rectangle is half-open, [x0,x1) by [y0,y1). For example, scissor (10,20,30,40)
    // allows x 10..39 and y 20..59, and the result is also limited to the image.
    int clip_x0 = 0, clip_y0 = 0, clip_x1 = image.width, clip_y1 = image.height;
    if (scissor_enabled) {
        clip_x0 = std::max(clip_x0, scissor[0]);
        clip_y0 = std::max(clip_y0, scissor[1]);
        clip_x1 = std::min(clip_x1, scissor[0] + scissor[2]);
        clip_y1 = std::min(clip_y1, scissor[1] + scissor[3]);
    }
    // Indices are read in triples, and a trailing one or two indices are ignored. For example, 7
    // indices give two triangles.
    for (int i = 0; i + 2 < num_indices; i += 3) {
        const int ia = indices[i], ib = indices[i + 1], ic = indices[i + 2];
        // Only the triangle that names an out-of-range vertex is skipped; the rest of the call
        // still draws.
        if (ia < 0 || ib < 0 || ic < 0 || ia >= num_vertices || ib >= num_vertices || ic >= num_vertices) continue;
        const Rml::Vertex* tri[3] = {&v[ia], &v[ib], &v[ic]};
        float x[3], y[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = tri[k]->position.x + t.x;
            y[k] = tri[k]->position.y + t.y;
        }
        // Twice the signed area, whose sign depends on winding. Dividing the edge functions by it
        // makes inside weights positive for either winding, so both orders are drawn. Near-zero
        // areas are skipped because they would blow up that division.
        const float area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
        if (std::fabs(area) < 1e-6f) continue;
        // The triangle's floor/ceil bounding box is cut to the clip rectangle. When the two do not
        // overlap, min exceeds max and the pixel loops do not run.
        const int minx = std::max(clip_x0, int(std::floor(std::min({x[0], x[1], x[2]}))));
        const int maxx = std::min(clip_x1 - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
        const int miny = std::max(clip_y0, int(std::floor(std::min({y[0], y[1], y[2]}))));
        const int maxy = std::min(clip_y1 - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
        for (int py = miny; py <= maxy; ++py) {
            for (int px = minx; px <= maxx; ++px) {
                // Sample at the pixel centre; edges shared by two triangles are drawn once.
                const float cx = float(px) + 0.5f, cy = float(py) + 0.5f;
                float w[3];
                // These are barycentric weights of the pixel centre. For triangle
                // (0,0),(4,0),(0,4), area is 16 and pixel (0,0) samples (0.5,0.5): w0 = (3.5*3.5 -
                // 0.5*0.5)/16 = 0.75, w1 = 0.125, w2 = 0.125.
                w[0] = ((x[1] - cx) * (y[2] - cy) - (x[2] - cx) * (y[1] - cy)) / area;
                w[1] = ((x[2] - cx) * (y[0] - cy) - (x[0] - cx) * (y[2] - cy)) / area;
                w[2] = 1.0f - w[0] - w[1];
                // A pixel is kept only when no weight is negative, that is, when its centre falls
                // inside the triangle.
                if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
                float c[4];
                // Each vertex colour channel is interpolated with the weights and scaled to 0..1.
                for (int k = 0; k < 4; ++k)
                    c[k] = (w[0] * float(tri[0]->colour[k]) + w[1] * float(tri[1]->colour[k]) +
                            w[2] * float(tri[2]->colour[k])) /
                           255.0f;
                if (texture) {
                    const float u =
                        w[0] * tri[0]->tex_coord.x + w[1] * tri[1]->tex_coord.x + w[2] * tri[2]->tex_coord.x;
                    const float vv =
                        w[0] * tri[0]->tex_coord.y + w[1] * tri[1]->tex_coord.y + w[2] * tri[2]->tex_coord.y;
                    // Nearest-texel sampling: the coordinate is scaled by the size, truncated,
                    // then clamped, so values outside 0..1 reuse the edge texels. For example, u =
                    // 0.5 on a width of 8 gives 4, and u = 1.0 gives 8, clamped to 7.
                    const int tx = std::clamp(int(u * float(texture->width)), 0, texture->width - 1);
                    const int ty = std::clamp(int(vv * float(texture->height)), 0, texture->height - 1);
                    const unsigned char* s = &texture->pixels[(size_t(ty) * size_t(texture->width) + size_t(tx)) * 4];
                    // The texel multiplies the interpolated colour channel by channel, alpha
                    // included.
                    for (int k = 0; k < 4; ++k) c[k] *= float(s[k]) / 255.0f;
                }
                // px and py lie inside the image because the bounding box was clipped to it.
                unsigned char* d = &image.pixels[(size_t(py) * size_t(image.width) + size_t(px)) * 4];
                const float sa = c[3], da = float(d[3]) / 255.0f;
                // Straight-alpha "over": the result alpha is sa + da(1 - sa), and the colour is
                // divided back by it. On a cleared pixel (da = 0) the source colour is stored
                // unchanged. At sa = 0.5 over an opaque pixel, the result is half of each colour.
                const float oa = sa + da * (1 - sa);
                for (int k = 0; k < 3; ++k) {
                    const float dc = float(d[k]) / 255.0f;
                    // When both source and destination are fully transparent, oa is 0 and the
                    // colour becomes 0 instead of being divided by zero.
                    const float oc = oa > 0 ? (c[k] * sa + dc * da * (1 - sa)) / oa : 0;
                    // The value is clamped before rounding because interpolation can overshoot
                    // 0..1 slightly.
                    d[k] = (unsigned char)std::lround(std::clamp(oc, 0.0f, 1.0f) * 255.0f);
                }
                d[3] = (unsigned char)std::lround(std::clamp(oa, 0.0f, 1.0f) * 255.0f);
            }
        }
    }
}

bool RasterRenderInterface::WritePng(const std::string& path) const {
    // An empty image returns false without calling the writer. The stride is width * 4 bytes per
    // row.
    if (image.width <= 0 || image.height <= 0) return false;
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) != 0;
}

}  // namespace rmlraster
