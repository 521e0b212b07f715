#pragma once
// Every program-wide variable and both record buffers, in one struct with one instance, so that a
// run (or a test) starts from the cleared state: texts blank, numbers 0.

#include <bit>
#include <cstddef>

#include "data/image_date_longue.h"
#include "data/types.h"

namespace rappelette {

static_assert(std::endian::native == std::endian::little,
              "record buffers are stored byte for byte, little-endian");

// The agenda record, 132 bytes: the layout stored in EPHEMERI.
struct AGE_Enregistrement {
    LONG DATEEVENEMENT = 0;  // bytes 0-3, day serial
    STRING<8> UNIQUE;        // bytes 4-11, recurrence code
    STRING<120> COMMENTAIRE; // bytes 12-131
};
static_assert(sizeof(AGE_Enregistrement) == 132);
static_assert(offsetof(AGE_Enregistrement, UNIQUE) == 4);
static_assert(offsetof(AGE_Enregistrement, COMMENTAIRE) == 12);

// The settings record, 8 bytes: the layout stored in RAPPELS.
struct RAP_Enregistrement {
    LONG RAPPELS = 0;    // bytes 0-3, re-check interval in hundredths of a second
    LONG DEMARRAGE = 0;  // bytes 4-7, time value of the start of the current wait
};
static_assert(sizeof(RAP_Enregistrement) == 8);

struct Globales {
    // Record buffers.
    AGE_Enregistrement AGE;
    RAP_Enregistrement RAP;

    // Use counters of the two files.
    LONG COMPTE_EPHEMERI = 0;
    LONG COMPTE_RAPPELS = 0;

    // Daily scan and date texts.
    LONG DATE_EVENEMENT = 0;
    STRING<12> DATE_COURTE;
    LONG DATE_A_ECRIRE = 0;
    STRING<60> DATE_LONGUE;
    STRING<8> JOUR_SEMAINE;
    STRING<15> TEXTE_QUAND;
    STRING<9> TYPE_EVENEMENT;
    CSTRING<20> FICHIER_SON;
    IMAGE_DATE_LONGUE IMAGE_D18;
    LONG JOURS_AVANT = 0;  // days until the occurrence the rule that fired announces; 0 = today

    // Waiting window.
    LONG HEURE_ACTUELLE = 0;
    LONG TEMPS_RESTANT = 0;
    BYTE RESTE_HEURES = 0;
    BYTE RESTE_MINUTES = 0;
    BYTE RESTE_SECONDES = 0;
};

extern Globales G;

// Clears every program-wide variable and both buffers (the platform start-up does this).
void EFFACER_GLOBALES();

}  // namespace rappelette
