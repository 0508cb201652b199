/*
 * Serializing does nothing and a new document always succeeds.
 */
#include "app/GraderDoc.h"

void CGraderDoc::Serialize(bool) {}

bool CGraderDoc::OnNewDocument() { return true; }
