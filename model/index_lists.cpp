// Placeholder until this node family is built: its bodies are refused.
#include "model/factories.h"

namespace NR2003 {

std::shared_ptr<ObjectData> readTriList(SceneGraph&, ByteReader&)
{
    throw FormatError("TriList bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readTriStrip(SceneGraph&, ByteReader&)
{
    throw FormatError("TriStrip bodies are not supported yet.");
}

} // namespace NR2003
