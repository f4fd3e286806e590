// Placeholder until this node family is built: its bodies are refused.
#include "model/factories.h"

namespace NR2003 {

std::shared_ptr<ObjectData> readAppearance(SceneGraph&, ByteReader&)
{
    throw FormatError("Appearance bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readTexture(SceneGraph&, ByteReader&)
{
    throw FormatError("Texture bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readTextureCoords(SceneGraph&, ByteReader&)
{
    throw FormatError("TextureCoords bodies are not supported yet.");
}

} // namespace NR2003
