// One-line summaries of bodies for the meshtool listing.
#include "frontend/meshtool.h"
#include "model/grouping.h"
#include "model/surfaces.h"

namespace meshprobe {

using namespace NR2003;

namespace {

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

std::string summarize(const ObjectData& body)
{
    std::string line = "version " + std::to_string(body.version);
    if (const auto* group = dynamic_cast<const Group*>(&body))
        line += ", " + std::to_string(group->children.size()) + " children";
    else if (const auto* app = dynamic_cast<const AppNode*>(&body))
        line += ", name " + quoted(app->appName);
    else if (const auto* texture = dynamic_cast<const Texture*>(&body))
        line += ", file " + quoted(texture->fileName) + (texture->shared ? " (shared)" : "");
    else if (const auto* appearance = dynamic_cast<const Appearance*>(&body))
        line += std::string(", diffuse ") + (appearance->hasDiffuseTexture() ? "yes" : "no") + ", light map " + (appearance->hasLightMapTexture() ? "yes" : "no");
    else if (const auto* coords = dynamic_cast<const TextureCoords*>(&body))
        line += std::string(", set 1 ") + (coords->set1Present ? "present" : "absent") + ", set 2 " + (coords->set2Present ? "present" : "absent");
    return line;
}

} // namespace meshprobe
