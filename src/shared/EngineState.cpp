#include "shared/EngineState.h"

#include "shared/FixedText.h"

LOGFONTW DefaultLogFont() {
    LOGFONTW font = {};
    font.lfHeight = -16;
    font.lfWeight = 400;
    font.lfCharSet = 1;           // default character set
    font.lfOutPrecision = 3;      // stroke precision
    font.lfClipPrecision = 2;     // stroke clipping
    font.lfQuality = 1;           // draft quality
    font.lfPitchAndFamily = 0x22; // variable pitch, Swiss family
    CopyFixedText(font.lfFaceName, u"Arial");
    return font;
}

EngineState::EngineState() {
    CopyFixedText(m_Signature, kUnknownSignature);
    CopyFixedText(m_FileExtension, u"XCM");
    CopyFixedText(m_DimensionName, u"mm");
    m_LogFont = DefaultLogFont();
    for (INT& enabled : m_LayerEnable)
        enabled = 1;
}
