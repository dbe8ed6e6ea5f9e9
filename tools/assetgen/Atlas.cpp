/*
 * Places pre-rendered frame images into one RGBA atlas and writes the matching JSON frame list and
 * XML project description. ComposeAtlas copies each frame to its given position, turning rotated
 * frames 90° clockwise, and throws if a frame leaves the atlas or overlaps another. AtlasJson and
 * AtlasProject only serialise the frame list with CRLF line ends. All three take the same vector,
 * so passing one list keeps positions and rotation flags consistent across the outputs.
 */
#include "Atlas.h"

#include <sstream>
#include <stdexcept>

namespace assetgen
{

Image ComposeAtlas(int width, int height, const std::vector<AtlasFrame>& frames)
{
    Image atlas;
    atlas.width = width;
    atlas.height = height;
    // The atlas starts as all-zero bytes. used marks every written pixel, so an overlap is caught
    // whichever frame comes first.
    atlas.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    std::vector<bool> used(static_cast<size_t>(width) * static_cast<size_t>(height), false);

    for (const AtlasFrame& frame : frames)
    {
        // Bounds are checked against StoredWidth and StoredHeight before any pixel of the frame is
        // written. A failure throws with the frame name, and no atlas is returned.
        if (frame.x < 0 || frame.y < 0 || frame.x + frame.StoredWidth() > width ||
            frame.y + frame.StoredHeight() > height)
            throw std::runtime_error("atlas frame outside the atlas: " + frame.name);
        const Image& src = *frame.image;
        for (int sy = 0; sy < src.height; ++sy)
            for (int sx = 0; sx < src.width; ++sx)
            {
                // Rotated frames turn clockwise: source (sx, sy) goes to column x + height - 1 -
                // sy and row y + sx. For a 3×2 source, (0,0) lands at (x+1, y) and (0,1) at (x,
                // y), so the top row becomes the right column.
                int ax = frame.rotated ? frame.x + src.height - 1 - sy : frame.x + sx;
                int ay = frame.rotated ? frame.y + sx : frame.y + sy;
                size_t index = static_cast<size_t>(ay) * static_cast<size_t>(width) + static_cast<size_t>(ax);
                // Throws at the first shared pixel, naming the frame being placed when the clash
                // is found.
                if (used[index])
                    throw std::runtime_error("atlas frames overlap at " + frame.name);
                used[index] = true;
                const uint8_t* p = src.Pixel(sx, sy);
                uint8_t* q = atlas.Pixel(ax, ay);
                // Raw RGBA bytes are copied over the atlas, with no blending.
                q[0] = p[0];
                q[1] = p[1];
                q[2] = p[2];
                q[3] = p[3];
            }
    }
    return atlas;
}

std::string AtlasJson(const std::vector<AtlasFrame>& frames, const std::string& imageName, int width,
                      int height)
{
    // Every line ends in CRLF.
    const char* nl = "\r\n";
    std::ostringstream out;
    out << "{" << nl << "    \"frames\": [" << nl;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const AtlasFrame& f = frames[i];
        // w and h are the image's own size and are written unchanged whether or not the frame is
        // rotated. Because trimmed is always false, spriteSourceSize and sourceSize cover the
        // whole image.
        const int w = f.image->width, h = f.image->height;
        out << "        {" << nl;
        out << "            \"filename\": \"" << f.name << "\"," << nl;
        out << "            \"frame\": {\"x\": " << f.x << ", \"y\": " << f.y << ", \"w\": " << w
            << ", \"h\": " << h << "}," << nl;
        out << "            \"rotated\": " << (f.rotated ? "true" : "false") << "," << nl;
        out << "            \"trimmed\": false," << nl;
        out << "            \"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": " << w << ", \"h\": " << h
            << "}," << nl;
        out << "            \"sourceSize\": {\"w\": " << w << ", \"h\": " << h << "}" << nl;
        // A comma follows every frame except the last, keeping the array valid JSON.
        out << "        }" << (i + 1 < frames.size() ? "," : "") << nl;
    }
    out << "    ]," << nl;
    out << "    \"meta\": {" << nl;
    out << "        \"app\": \"runeva assetgen\"," << nl;
    out << "        \"version\": \"1.0\"," << nl;
    out << "        \"image\": \"" << imageName << "\"," << nl;
    out << "        \"format\": \"RGBA8888\"," << nl;
    out << "        \"size\": {\"w\": " << width << ", \"h\": " << height << "}," << nl;
    out << "        \"scale\": \"1\"," << nl;
    // The frame count is embedded in the smartupdate text.
    out << "        \"smartupdate\": \"" << frames.size() << " frames, packed by hand, turned clockwise\""
        << nl;
    out << "    }" << nl << "}" << nl;
    return out.str();
}

std::string AtlasProject(const std::vector<AtlasFrame>& frames, const std::string& dataName,
                         const std::string& imageName, int width, int height)
{
    // Writes the same settings and frame list as an XML project. Names, positions and sizes are
    // inserted as given, one sprite element per frame.
    const char* nl = "\r\n";
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << nl;
    out << "<atlasProject version=\"1\">" << nl;
    out << "    <settings>" << nl;
    out << "        <dataFormat>json-array</dataFormat>" << nl;
    out << "        <dataFile>" << dataName << "</dataFile>" << nl;
    out << "        <textureFormat>tga</textureFormat>" << nl;
    out << "        <textureFile>" << imageName << "</textureFile>" << nl;
    out << "        <pixelFormat>RGBA8888</pixelFormat>" << nl;
    out << "        <width>" << width << "</width>" << nl;
    out << "        <height>" << height << "</height>" << nl;
    out << "        <allowRotation>true</allowRotation>" << nl;
    out << "        <rotation>clockwise</rotation>" << nl;
    out << "        <trim>false</trim>" << nl;
    out << "        <shapePadding>4</shapePadding>" << nl;
    out << "        <borderPadding>4</borderPadding>" << nl;
    out << "    </settings>" << nl;
    out << "    <sprites>" << nl;
    for (const AtlasFrame& f : frames)
        out << "        <sprite file=\"" << f.name << "\" x=\"" << f.x << "\" y=\"" << f.y << "\" w=\""
            << f.image->width << "\" h=\"" << f.image->height << "\" rotated=\""
            << (f.rotated ? "true" : "false") << "\"/>" << nl;
    out << "    </sprites>" << nl;
    out << "</atlasProject>" << nl;
    return out.str();
}

} // namespace assetgen
