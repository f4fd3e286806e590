// Placeholder until this node family is built: its bodies are refused.
#include "model/factories.h"

namespace NR2003 {

std::shared_ptr<ObjectData> readF_Section(SceneGraph&, ByteReader&)
{
    throw FormatError("F_Section bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readX_Section(SceneGraph&, ByteReader&)
{
    throw FormatError("X_Section bodies are not supported yet.");
}

} // namespace NR2003
