#include "apptools/KestrowAppTools.h"

#include "apptools/privacytos/PrivacyTOS.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

void KestrowAppTools::OnCreate() {
    Object().KeepAcrossLoads();
    // The scene must give the toolkit this child with its controller; nothing else is searched.
    Object().FindChild("PrivacyTOS")->GetComponent<PrivacyTOS>()->SetInit();
}

void KestrowAppTools::Register() {
    engine::ComponentRegistry::Global()
        .Register<KestrowAppTools>("KestrowAppTools")
        .Field("enableTVControls", &KestrowAppTools::enableTVControls)
        .Field("enablePrivacyTOS", &KestrowAppTools::enablePrivacyTOS);
}
