#pragma once

class QDataStream;

// The single document that the document/frame/view pattern needs. It holds
// no data: images reach the view from the board, and BMP files are read and
// written by the view itself.
class CTarvoDoc {
public:
    // A new document: nothing to set up.
    bool OnNewDocument() { return true; }
    // Storing and loading: nothing to store.
    void Serialize(QDataStream& archive);
};
