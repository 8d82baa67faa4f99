/*
 * Defines the shared default options; construction points them at XmlDefaultEntities.
 */
#include "xml/XmlWriteOptions.h"

#include "xml/XmlEntities.h"

XmlWriteOptions XmlDefaultWriteOptions;

XmlWriteOptions::XmlWriteOptions() : m_pEntities(&XmlDefaultEntities) {}
