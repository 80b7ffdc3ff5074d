#pragma once
// What the reader's page gestures ask of the reader pane that holds the reader: its stylus-only
// drawing mode and its pen palette. The pane of the study workspace implements it; the reader
// holds it weakly (the pane owns the readers, never the other way round), since nothing under
// study/ may include it.
// Thread contract: main thread only.

class ReaderPane
{
public:
    virtual ~ReaderPane() = default;

    // True while only the stylus draws: finger and mouse drags are left to the reader.
    virtual bool applePencilMode() const = 0;
    virtual void setApplePencilMode(bool on) = 0;
    // Closes the pen palette of the tool bar (the user started drawing).
    virtual void cancelPalette() = 0;
};
