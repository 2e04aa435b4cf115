/*
 * Serialization that stores and loads nothing; the stream is never used.
 */
#include "app/CTarvoDoc.h"

void CTarvoDoc::Serialize(QDataStream& archive)
{
    static_cast<void>(archive);
}
