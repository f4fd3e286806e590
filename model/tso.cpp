// Placeholder until this node family is built: its bodies are refused.
#include "model/factories.h"

namespace NR2003 {

std::shared_ptr<ObjectData> readTSO(SceneGraph&, ByteReader&)
{
    throw FormatError("TSO bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readTSOReference(SceneGraph&, ByteReader&)
{
    throw FormatError("TSOReference bodies are not supported yet.");
}

} // namespace NR2003
