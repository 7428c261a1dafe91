// Registers the privacy/terms components (controller, layouts, viewer, text line, remote keys).
#pragma once

void RegisterPrivacyTOSComponents();
