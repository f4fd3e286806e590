// Placeholder until this node family is built: its bodies are refused.
#include "model/factories.h"

namespace NR2003 {

std::shared_ptr<ObjectData> readPlainVertexList(SceneGraph&, ByteReader&)
{
    throw FormatError("PlainVertexList bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readRegionMorphVertexList(SceneGraph&, ByteReader&)
{
    throw FormatError("RegionMorphVertexList bodies are not supported yet.");
}

} // namespace NR2003
