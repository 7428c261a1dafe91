// Registers the app's component types (core, kits, menus, services and the toolkit) so that scene
// files can name them. Idempotent; call before loading a scene.
#pragma once

void RegisterAppComponents();
