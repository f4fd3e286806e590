// Placeholder until this node family is built: its bodies are refused.
#include "model/factories.h"

namespace NR2003 {

std::shared_ptr<ObjectData> readSegment(SceneGraph&, ByteReader&)
{
    throw FormatError("Segment bodies are not supported yet.");
}

} // namespace NR2003
